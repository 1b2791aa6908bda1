#pragma once

#include "platform/runtime/Timer.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class FolderBrowser;
class Xp_ProgressBarSetup;

namespace setup::modMyWizard {
struct FileEntry;
struct Globals;
} // namespace setup::modMyWizard

namespace setup {

// The setup program's one window: the installation wizard and the
// uninstallation wizard, five pages each, shown one at a time by the page
// engine on tmrStep. Controls keep their names (and object names) from the
// window's design; control arrays are arrays indexed the same way. The
// installation description's state is the caller's: it outlives the window.
class frmWizard final : public QWidget {
    Q_OBJECT
public:
    explicit frmWizard(modMyWizard::Globals &globals, QWidget *parent = nullptr);
    ~frmWizard() override;

    // Wizard state.
    std::int16_t CurrentStep = 0;
    std::int16_t ShownStep = 0;
    std::int16_t LastStep = 0;
    bool UninstallMode = false;
    bool FormLoaded = false;
    QString SetupDir;
    // The installation folder of the installation and of the removal.
    QString InstallDir;

    // Event handlers.
    void Form_Load();
    void tmrStep_Timer();
    void cmdNext_Click();
    void cmdBack_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();
    void Check1_Click();
    void Command1_Click();
    void Drive1_Change();
    void Label5_Click(int Index);
    void cmbInstallationType_Click();

    // Ends the program: stops the timer, hides the window and leaves the
    // message loop (a program ended during Form_Load never shows its window).
    // Ended from inside a step's box, yield or wait, the process ends at once:
    // the step does not go on (vb::EndProgram).
    void End();
    bool Ended() const { return ended_; }
    // Selects the drive list's entry for a drive letter (raising Drive1_Change).
    void SelectDrive(QChar letter);

    // The folder a file-list entry installs into, as the copying label shows
    // it (SYSTEM's ends in "\"); "" for a destination word that installs nothing.
    QString FolderOf(const modMyWizard::FileEntry &entry) const;

    // Controls.
    QWidget *PictureBox = nullptr;
    std::array<QFrame *, 5> frmStep{};
    std::array<QFrame *, 5> frmUnStep{};
    Xp_ProgressBarSetup *barSteps = nullptr;
    QPushButton *cmdBack = nullptr;
    QPushButton *cmdNext = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdHelp = nullptr;
    vb::Timer tmrStep;

    QLabel *lblHeader = nullptr;
    QLabel *lblStep0_Text0 = nullptr;
    QComboBox *cmbInstallationType = nullptr;
    std::array<QLabel *, 15> Label3{};
    QPlainTextEdit *Text1 = nullptr;
    QCheckBox *Check1 = nullptr;
    QLabel *lblStep1_Text1 = nullptr;
    QLabel *lblStep1_Text2 = nullptr;
    QGroupBox *XPFrame1 = nullptr;
    QGroupBox *XPFrame2 = nullptr;
    QComboBox *Drive1 = nullptr;
    QLineEdit *txtInstallDirectory = nullptr;
    QPushButton *Command1 = nullptr;
    Xp_ProgressBarSetup *Xp_ProgressBar1 = nullptr;
    Xp_ProgressBarSetup *Xp_ProgressBar2 = nullptr;
    Xp_ProgressBarSetup *Xp_ProgressBar3 = nullptr;
    Xp_ProgressBarSetup *Xp_ProgressBar4 = nullptr;
    std::array<QLabel *, 4> Label1{};
    std::array<QCheckBox *, 3> Check2{};
    QLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;
    QLabel *lblUnHeader = nullptr;
    QLabel *lblUnStep0_Text0 = nullptr;
    QPlainTextEdit *Text2 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *Text3 = nullptr;
    QLabel *Label4 = nullptr;
    std::array<QRadioButton *, 2> Option1{};
    std::array<QLabel *, 2> Label5{};

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPages();
    void buildInstallPages();
    void buildUninstallPages();
    // The copying and the removing page: a caption, the file bar, the total
    // caption and the total bar.
    void buildProgressPage(QFrame *frame, int captionIndex, const QString &caption, int totalIndex,
                           const QString &fileBarName, const QString &totalBarName, Xp_ProgressBarSetup *&fileBar,
                           Xp_ProgressBarSetup *&totalBar);
    // Widens a caption that its font would clip, at the cost of the value beside it.
    static void fitCaption(QLabel *caption, QLabel *value);
    QWidget *pageCanvas(QFrame *frame);
    const std::array<QFrame *, 5> &frames() const;
    void centre();
    void Unload();
    // The pending-rename pass of the /Rename start.
    void RenamePass();
    // Copies the uninstaller and Setup.dat into the temp folder and starts the
    // copy there; ends the program either way.
    void RelocateUninstaller();
    // Whether the step's work ended it (the frame then moves to the next step).
    bool InstallStep(std::int16_t step);
    bool UninstallStep(std::int16_t step);
    // The folder page's work: checks, copies, records and shortcuts.
    bool Install();
    void FinishOptions();
    // Starts the library registration program for a file (the result is not looked at).
    void StartRegistration(const QString &path);
    // The close request to a running product, and its withdrawal when the
    // uninstallation ends without removing the product.
    void WriteCloseNow();
    void WithdrawCloseNow();
    bool Feedback();
    // False when nothing was removed because the product still runs (the
    // user gave up waiting for it, or cancelled).
    bool Remove();
    // Waits, asking again while it starts, until no copy of the product runs.
    // False when the user gives up.
    bool WaitForProductToClose();
    // Deletes the files of a folder (not below it) and removes it when empty.
    void EmptyFolder(const QString &folder);

    // What ReadSetupDat read from the installation description.
    modMyWizard::Globals &g_;
    std::unique_ptr<FolderBrowser> folderBrowser_;
    bool ended_ = false;
    // This run has asked the product to close, and the request still stands.
    bool closeRequested_ = false;
};

} // namespace setup
