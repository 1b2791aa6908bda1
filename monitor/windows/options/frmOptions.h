#pragma once

#include "monitor/core/Module1.h"

#include <QWidget>

#include <array>
#include <cstdint>

class OptionsHost;
class ResolveSocket;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSlider;
class QTabBar;

namespace vb {
class Timer;
}

// The options window: every setting on four pages (Graphs, Database, Ping,
// Misc). Edits show at once on the running program without being stored;
// Apply and Ok store them, Cancel and closing put the stored ones back.
// Creating the window runs its load sequence; closing it deletes it.
class frmOptions final : public QWidget {
    Q_OBJECT
public:
    frmOptions(Module1::Globals &globals, OptionsHost &host, QWidget *parent = nullptr);
    ~frmOptions() override;

    // What the sampling tick measured, shown while the window is open: the
    // processing time of the last tick, and a sampling period it lengthened.
    void ShowProcessingTime(std::int32_t milliseconds);
    void ShowSamplingPeriod(std::int32_t milliseconds);

    // Handlers, named after their controls and events.
    void Form_Load();
    void Form_Unload();
    void TabStrip1_Click();
    void Combo1_Click();
    void Label7_Click(int Index);
    void Option1_Click(int Index);
    void Option2_Click(int Index);
    void Option3_Click(int Index);
    void Text1_Change(int Index);
    void Check1_Click();
    void Text2_Change(int Index);
    void chkCSV_DB_Click();
    void Text4_Change(int Index);
    void Text4_LostFocus(int Index);
    void VScroll1_Change(int Index);
    void VScroll2_Change(int Index);
    void VScroll3_Change(int Index);
    void VScroll4_Change(int Index);
    void Check2_Click(int Index);
    void Check3_Click(int Index);
    void Option4_Click(int Index);
    void Slider1_Change();
    void cmdApply_Click();
    void cmdOk_Click();
    void cmdCancel_Click();
    // The ping host check.
    void cmdResolve_Click();
    void wskResolve_Connect();
    void tmrOut_Timer();
    void Text5_Change();
    void Text6_Change(int Index);
    void Text6_LostFocus(int Index);

    // The colour shown by a swatch (the runtime's colour number).
    std::int32_t Label7BackColor(int Index) const { return swatchColor_[std::size_t(Index)]; }

    bool IsLoading = false;

    QTabBar *TabStrip1 = nullptr;
    std::array<QFrame *, 4> Frame2{};
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdApply = nullptr;
    // Graphs.
    QComboBox *Combo1 = nullptr;
    std::array<QLabel *, 4> Label7{};
    std::array<QRadioButton *, 4> Option1{};
    std::array<QRadioButton *, 4> Option2{};
    std::array<QRadioButton *, 4> Option3{};
    std::array<QLineEdit *, 3> Text1{};
    std::array<QScrollBar *, 3> VScroll2{};
    QCheckBox *Check1 = nullptr;
    std::array<QLineEdit *, 2> Text2{};
    std::array<QScrollBar *, 2> VScroll3{};
    // Database.
    QCheckBox *chkCSV_DB = nullptr;
    std::array<QLineEdit *, 4> Text4{};
    std::array<QScrollBar *, 4> VScroll1{};
    std::array<QLabel *, 2> Label5{};
    // Ping.
    QLabel *Label6 = nullptr;
    QLineEdit *Text5 = nullptr;
    QPushButton *cmdResolve = nullptr;
    std::array<QLineEdit *, 3> Text6{};
    std::array<QScrollBar *, 3> VScroll4{};
    std::array<QLabel *, 4> Label9{};
    std::array<QLabel *, 4> Label10{};
    std::array<QCheckBox *, 2> Check3{};
    ResolveSocket *wskResolve = nullptr;
    vb::Timer *tmrOut = nullptr;
    // Misc.
    std::array<QCheckBox *, 7> Check2{};
    QSlider *Slider1 = nullptr;
    std::array<QRadioButton *, 2> Option4{};

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildGraphsPage(QFrame *page);
    void buildDatabasePage(QFrame *page);
    void buildPingPage(QFrame *page);
    void buildMiscPage(QFrame *page);
    void connectHandlers();
    void logStep(const QString &line) const;
    void enableApply();
    void setSwatch(int Index, std::int32_t colour);
    void statisticMode(QLineEdit *samples, std::int16_t &variable, int Index);
    void spin(QScrollBar *bar, QLineEdit *field, double step);
    void setHostColour(const QColor &colour);
    void recreateSampleBuffers(std::int32_t lastColumn);

    Module1::Globals &m;
    OptionsHost &host;
    std::array<std::int32_t, 4> swatchColor_{};
    bool unloaded_ = false;
};

// The link speed text of an interface for the options window ("0 bps",
// "56.6 Kbps", "10 Mbps", "1 Gbps"); a speed of 0 stays "0 bps".
QString OptionsLinkSpeedText(std::int32_t speed);
// True when a host text is a name to be looked up rather than a dotted address.
bool IsHostName(const QString &text);
