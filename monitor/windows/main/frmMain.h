#pragma once

#include "monitor/core/Module1.h"
#include "monitor/core/SampleTable.h"
#include "monitor/core/Sampler.h"
#include "monitor/windows/main/CTray.h"
#include "monitor/windows/main/PictureBox.h"
#include "monitor/windows/main/TickTargets.h"
#include "monitor/windows/main/TrayIconPainter.h"
#include "platform/jet/Engine.h"
#include "platform/runtime/Timer.h"

#include <QMainWindow>
#include <QPointer>
#include <QRect>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class Bargraph;
class Calendar;
class Graph;
class FloatingWindowMeters;
class MainOptionsHost;
class frmAbout;
class frmFloating;
class frmOptions;
namespace Settings {
struct Value;
}

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollBar;

// The monitor's main window. Loading it is the program's start-up; its one
// orderly exit runs from File > Exit, the tray menu, the close request and
// the end of the user's session. It holds the model of the running program,
// the Sampler (the interface table, the ping probe, the history store and the
// sampling tick over the Globals it is given), hands it to the other windows
// and shows what each tick works out.
//
// Its sources follow its concerns: frmMain.cpp the layout of its controls,
// frmMainLifetime.cpp start-up and exit, frmMainTick.cpp how a tick's result
// is shown (labels, meters, graph, tray icons, floating meters),
// frmMainSettings.cpp the settings applied to it, frmMainSavedData.cpp the
// saved-data view and the switching between views, frmMainMenus.cpp the
// menus, the tray icons' mouse events and the secondary windows.
//
// The controls are private. Each carries its name as its object name
// ("lblBytesReceived", "Text2(7)", "Bargraph1(0)"), by which a test finds it.
class frmMain final : public QMainWindow, private SamplerView {
    Q_OBJECT
public:
    // globals outlives the window.
    explicit frmMain(Module1::Globals &globals, QWidget *parent = nullptr);
    ~frmMain() override;

    // ---- The model the other windows share ----
    Module1::Globals &globals() { return g_; }
    Sampler &sampler() { return sampler_; }

    // ---- Start-up and exit ----
    // The start-up sequence. Returns false when this process must end at once
    // (another instance is running); nothing is shown or changed then.
    bool Form_Load();
    void Form_Activate();
    void Form_QueryUnload(bool &Cancel, int UnloadMode);
    void Form_Unload(bool &Cancel);
    void CloseTimer_Timer();
    void mnuExit_Click();
    void mnuExitR_Click();
    // True once the orderly exit has run.
    bool exited() const { return exited_; }
    // Whether a notification-area icon of the program is shown, so that the
    // close box may hide the window; without one it runs the orderly exit.
    // The notification area answers unless this replaces it.
    void setTrayIconShown(std::function<bool()> shown) { trayIconShown_ = std::move(shown); }

    // ---- The settings ----
    // Applies the globals that ReadSettings filled to the window (LoadSettings does both).
    void ApplySettings(const Module1::SettingsRead &read);
    // The watched interface's type and link speed in the information frame
    // (a speed of 0 counts as 56600 bit/s); nothing without such an interface.
    void showWatchedInterface();
    // Creates TrayNumber (1 to 4) on its picture box and adds it to the
    // notification area, unless it exists already.
    void createTray(int Number);
    // TrayNumber (1 to 4) while it exists, else nullptr.
    CTray *trayIcon(int Number) const;
    // The next tick starts its rates afresh, and the byte totals show "0":
    // the watched interface changed.
    void restartRates();
    // Reads the saved-data view's values from the settings key (their
    // defaults where a value is missing) and shows three of them in its panel.
    void LoadSavedViewSettings();

    // ---- The sampling tick ----
    void Timer1_Timer();
    // The live view is shown (false: the saved-data view, or the window hidden):
    // the tick adds each point to the graph.
    bool liveView() const override { return LiveView; }
    // Windows the tick writes into (nullptr: none loaded).
    void setFloatingMeters(FloatingMeters *meters) { floatingMeters_ = meters; }
    void setTickReadout(TickReadout *readout) { tickReadout_ = readout; }
    // Rescales the graph and, in the live view, the meters to the series' maxima.
    void Graph1_MaxValueChange(const std::vector<std::int32_t> &MaxValue);
    // The number icons' texts of the last tick (download, upload, ping).
    const std::array<QString, 3> &trayValueText() const { return TrayValueText; }

    // ---- The saved-data view ----
    // Enters the saved-data view (refused while the text file is the store).
    void mnuSavedData_Click();
    // Enters the live view, rebuilding the graph from the sample buffers.
    void mnuShowCurrent_Click();
    // "Go": reads the period of the panel's fields and shows its first page.
    void Command1_Click();
    void GetSavedData();
    // Draws the page at the scroll bar's position.
    void HScroll1_Change();
    void Calendar1_DateClick(int Index);
    void Text1_Change(int Index);
    void Label8_Click(int Index);
    void Option1_Click(int Index);
    void Check1_Click();
    void Text2_Change(int Index);
    // Clamps, reformats and stores field Index.
    void Text2_LostFocus(int Index);
    void VScroll1_Change(int Index);
    // The saved-data view's values in force, and the rows of the last read.
    struct SavedViewValues {
        std::int16_t SaveGraphDisplay = 0;
        std::int16_t SaveAutomaticLimits = 0;
        float SaveMaxLimits = 0;
        float SaveMinLimits = 0;
        std::int16_t SaveGraphSample = 0;
        std::int32_t SaveSamplesPerPage = 0;
        std::int32_t SavedRowCount = 0;
    };
    SavedViewValues savedViewValues() const;

    // ---- The menus and the tray icons' mouse events ----
    // Tools > Show/Hide Floating Bars: shows or unloads the floating window
    // and stores ShowFloatingBars.
    void mnuFloating_Click();
    void mnuShowFloatingBarsR_Click();
    // Tools > Options: the settings are read again and the options window shown.
    void mnuOptions_Click();
    void mnuOptionsR_Click();
    void mnuAbout_Click();
    void mnuAboutR_Click();
    // Opens the help page beside the program with the desktop's handler.
    void mnuHelpTopics_Click();
    // The live view, and the window shown (it may be hidden in the notification area).
    void mnuShowR_Click();
    void Tray_LButtonDblClick();
    void Tray_RButtonUp();
    void Form_Paint();
    // The captions of Tools > Show/Hide Floating Bars and of its tray twin.
    void setFloatingMenuCaptions(const QString &caption);

    // ---- The secondary windows ----
    // The floating bars window, created (without a parent) on first use; it
    // loads when it is shown or a meter is reached.
    frmFloating &Floating();
    // The floating window when it was ever created, else nullptr.
    frmFloating *floatingWindow() const { return floating_.get(); }
    // Shows the floating window and lets the tick write into its meters;
    // unloadFloating stops that and unloads it (nothing when it is not loaded).
    void showFloating();
    void unloadFloating();
    // The options window while it is loaded, the about window once created.
    frmOptions *optionsWindow() const;
    frmAbout *aboutWindow() const;
    // The options window's maximum and minimum limit fields, for the live
    // graph's scale; the window is loaded (not shown) when it is not. False
    // when there is none to read: the stored limits are used then.
    bool readOptionsLimitFields(QString &Max, QString &Min);
    // Replaces how those fields are read (an empty function: never).
    void setOptionsLimitFields(std::function<bool(QString &Max, QString &Min)> read)
    {
        optionsLimitFields_ = std::move(read);
    }

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // ---- How a tick's result is shown (SamplerView) ----
    void showTick(TickStage stage, const TickResult &result) override;
    bool tickMayGoOn() const override;
    void showStatistics(const TickResult &result);
    void showMeters(const TickResult &result);
    void showTrayIcons(const TickResult &result);
    void showPeriod(std::int32_t SamplesPerSecond);
    // The byte totals the next tick's rates start from.
    void showTotals(double received, double sent);
    // Writes a meter's scale labels 0 to 3 for the maximum v (label 4 stays "0").
    void setScaleLabels(std::array<QLabel *, 5> &labels, double v, const QString &unit);
    // Shows a figure (a rate, a statistic, a scale value) in its label. A
    // figure too wide for the live view's figure columns widens them, at
    // least for the figures of a 10 Gbit/s link; they never narrow again.
    void showFigure(QLabel *label, const QString &text);
    // Whether a figure may be too wide for its label, told from its characters' advances.
    bool figureMayNotFit(const QLabel *label, const QString &text);
    // Draw the tray icons into their picture boxes (the three-bar icon always
    // into picNotify1).
    void MakeIcon(std::int32_t Color1, std::int32_t Color2, std::int32_t Color3, std::int16_t hVal1, std::int16_t hVal2,
                  std::int16_t hVal3);
    void MakeNumberIcon(const QString &vText, std::int32_t Color1, std::int32_t Color2, std::int32_t Color3,
                        PictureBox *NewPicBox);
    void rescale(const std::vector<std::int32_t> &MaxValue);

    // Restarts the close-request poll in step with the sampling timer when their periods match.
    void alignCloseTimer();
    // Runs work once the start-up is done, outside every sample (not inside
    // the yield of one), unless the program has exited by then.
    void afterStartUp(std::function<void()> work);
    void buildMenus();
    void connectMenus();
    // Loads the options window when it is not loaded.
    frmOptions &loadOptions();
    // Creates the about window (hidden) when it does not exist.
    frmAbout &loadAbout();
    void unloadSecondaryWindows();
    void buildControls();
    void fitLiveViewToFont();
    void buildSavedData();
    void fitSavedViewToFont();
    // The page scroll bar's steps follow the page length.
    void setPageSteps();
    void writeSavedSetting(const Settings::Value &setting, double value);
    void unloadWindow();
    void logStep(const QString &line) const;
    void connectTray(CTray *tray);
    void addTrayIcon(std::unique_ptr<CTray> &tray, PictureBox *picture);

    Module1::Globals &g_;
    Sampler sampler_{g_, jet::Engine::instance()};
    TrayIconPainter trayPainter_;
    FloatingMeters *floatingMeters_ = nullptr;
    TickReadout *tickReadout_ = nullptr;
    std::function<bool()> trayIconShown_ = [] { return false; };
    std::function<bool(QString &Max, QString &Min)> optionsLimitFields_;

    std::unique_ptr<frmFloating> floating_;
    std::unique_ptr<FloatingWindowMeters> floatingWindowMeters_;
    std::unique_ptr<MainOptionsHost> optionsHost_;
    QPointer<frmOptions> options_;
    QPointer<frmAbout> about_;

    // ---- Controls: each widget's object name is its member name ----
    // Menu bar and the tray icons' pop-up menu.
    QMenu *mnuFile = nullptr;
    QAction *mnuExit = nullptr;
    QMenu *mnuTools = nullptr;
    QAction *mnuFloating = nullptr;
    QAction *mnuSep4 = nullptr;
    QAction *mnuOptions = nullptr;
    QMenu *mnuGraph = nullptr;
    QAction *mnuShowCurrent = nullptr;
    QAction *mnuSavedData = nullptr;
    QMenu *mnuHelp = nullptr;
    QAction *mnuHelpTopics = nullptr;
    QAction *mnuSep1 = nullptr;
    QAction *mnuAbout = nullptr;
    QMenu *mnuRightClickMenu = nullptr;
    QAction *mnuShowR = nullptr;
    QAction *mnuShowFloatingBarsR = nullptr;
    QAction *mnuSep6 = nullptr;
    QAction *mnuOptionsR = nullptr;
    QAction *mnuSep3 = nullptr;
    QAction *mnuAboutR = nullptr;
    QAction *mnuSep5 = nullptr;
    QAction *mnuExitR = nullptr;

    // Frames: 0 to 4 belong to the saved-data view, 5 "Download", 6 "Upload",
    // 7 "Ping" and 8 "Info" to the live view.
    std::array<QGroupBox *, 9> XPFrame1{};

    // Live values.
    QLabel *lblCurrentDnldValue = nullptr;
    QLabel *lblAverageDl = nullptr;
    QLabel *lblPeakDl = nullptr;
    QLabel *lblCurrentUpldValue = nullptr;
    QLabel *lblAverageUl = nullptr;
    QLabel *lblPeakUl = nullptr;
    QLabel *lblPingRT = nullptr;
    QLabel *lblAveragePing = nullptr;
    QLabel *lblInvalidPing = nullptr;
    std::array<QLabel *, 5> lblDnName{}; // meter scale labels, 0 at the top
    std::array<QLabel *, 5> lblUpName{};
    std::array<QLabel *, 5> lblPnName{};
    // Interface information.
    QLabel *lblAdaptorType = nullptr;
    QLabel *lblSpeedConnection = nullptr;
    QLabel *lblBytesReceived = nullptr; // the totals the next tick's rates start from
    QLabel *lblBytesSends = nullptr;
    QLabel *lblErrRCV = nullptr;
    QLabel *lblErrSND = nullptr;
    QLabel *Label1 = nullptr; // unsaved samples

    // Saved-data view fields.
    std::array<QLineEdit *, 2> Text1{};
    std::array<QLineEdit *, 10> Text2{};
    std::array<QLabel *, 2> Label8{};
    std::array<QRadioButton *, 4> Option1{};
    QCheckBox *Check1 = nullptr;
    QPushButton *Command1 = nullptr;
    QScrollBar *HScroll1 = nullptr;
    // Spin buttons, one per Text2 field.
    std::array<QScrollBar *, 10> VScroll1{};
    // Start (0) and end (1) of the period.
    std::array<Calendar *, 2> Calendar1{};

    Graph *Graph1 = nullptr;
    // The meters (0 download, 1 upload, 2 ping) and the tray icons.
    std::array<Bargraph *, 3> Bargraph1{};
    PictureBox *picNotify1 = nullptr;
    PictureBox *picNotify2 = nullptr;
    PictureBox *picNotify3 = nullptr;
    PictureBox *picNotify4 = nullptr;
    std::unique_ptr<CTray> Tray1;
    std::unique_ptr<CTray> Tray2;
    std::unique_ptr<CTray> Tray3;
    std::unique_ptr<CTray> Tray4;
    // The please-wait panel shown while the history is purged.
    QLabel *Picture1 = nullptr;

    vb::Timer *Timer1 = nullptr;
    vb::Timer *CloseTimer = nullptr;

    // ---- The window's own state ----
    bool LiveView = false;
    // The saved-data view's settings, and the rows loaded by the last read-back.
    SavedViewValues savedView_;
    // Set while the view is being entered, so that filling the date fields does not move the calendars.
    bool SavedViewFilling = false;
    // What the graph shows: series rows 0 to 2, one column per sample.
    SampleTable GraphArray;
    // What the tray icons showed last: the three bars' heights and the number icons' texts.
    std::array<std::int16_t, 3> TrayBarHeight{};
    std::array<QString, 3> TrayValueText;

    // The digits before the decimal point that the live view's figure columns
    // hold (five: the figures below about 100 Mbit/s).
    int figureDigits_ = 5;
    // The advances of the printable ASCII characters, from ' ' on, in the
    // font of the last figure shown (empty before the first).
    QFont figureFont_;
    std::vector<qreal> figureAdvances_;
    // The live view's frames, their labels and the meters as designed, where each fit starts.
    std::vector<std::pair<QWidget *, QRect>> liveDesign_;

    bool exited_ = false;
    bool closing_ = false;
    // The settings' hive as the close request was last read from it (0: not yet).
    std::uint64_t closeRequestGeneration_ = 0;
};

// The link speed text of an interface ("56.6 Kbps", "100 Mbps"); 0 counts as 56600.
QString LinkSpeedText(std::int32_t speed);

// The program's own window icon.
QIcon MainWindowIcon();
