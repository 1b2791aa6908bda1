// The removal's work: what Next does on each uninstall page.
#include "common/CloseRequest.h"
#include "common/Maker.h"
#include "platform/files/Paths.h"
#include "platform/runtime/App.h"
#include "platform/runtime/MsgBox.h"
#include "platform/runtime/Runtime.h"
#include "setup/Feedback.h"
#include "setup/FullRegistry.h"
#include "setup/KnownFolders.h"
#include "setup/PathRules.h"
#include "setup/frmWizard.h"
#include "setup/modMyWizard.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>

#include <cstdint>
#include <utility>

namespace setup {

namespace {

// Long enough for a running product to see the close request (it looks every
// two seconds) and to end in order, saving what it holds.
constexpr std::uint32_t kCloseWaitMs = 15000;

// The name the product's running program goes by (its instance lock's name):
// the program file's name without ".exe", as the program itself takes it.
QString programName(const QString &exeName)
{
    QString name = winpath::fileName(exeName);
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return QFileInfo(name).completeBaseName();
}

// Lets the window repaint and its timers run for a while. No event loop of
// its own: one that an earlier exit request has told to end returns at once.
void pause(int milliseconds)
{
    const vb::Waiting waiting;
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(milliseconds);
    while (wake.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// "*@*.*": some text, "@", some text, ".", some text.
bool looksLikeEmail(const QString &text)
{
    const qsizetype at = text.indexOf('@');
    return at >= 0 && text.indexOf('.', at + 1) >= 0;
}

} // namespace

bool frmWizard::UninstallStep(std::int16_t step)
{
    switch (step) {
    case 0:
        if (!g_.UninstallCloseInstructions.trimmed().isEmpty())
            vb::MsgBox(g_.UninstallCloseInstructions, vb::vbOKOnly);
        WriteCloseNow();
        return true;
    case 1:
        if (!Feedback())
            return false;
        CurrentStep = 2;
        return UninstallStep(2);
    case 2:
        return Remove();
    case 4:
        // The finish options do not act in uninstall mode.
        return true;
    default:
        return false;
    }
}

void frmWizard::WriteCloseNow()
{
    // An empty product name would make this the company's own key.
    if (g_.ProductName.isEmpty())
        return;
    CloseRequest::Write(g_.ProductName);
    closeRequested_ = true;
}

void frmWizard::WithdrawCloseNow()
{
    // Only a request of this run's own: the product's settings are not
    // touched otherwise.
    if (!std::exchange(closeRequested_, false))
        return;
    CloseRequest::Withdraw(g_.ProductName);
}

bool frmWizard::WaitForProductToClose()
{
    const QString program = programName(g_.ExeName);
    if (!vb::App::InstanceRunning(program))
        return true;
    const QString caption = Label3[13]->text();
    Label3[13]->setText("Waiting for " + g_.ProductName + " to close...");
    bool closed = false;
    for (;;) {
        // As while the feedback is sent: the window stays painted but takes no input.
        setEnabled(false);
        const std::uint32_t start = vb::GetTickCount();
        while (vb::App::InstanceRunning(program) && vb::GetTickCount() - start < kCloseWaitMs && !ended_) {
            // A product that was starting when the request came deleted it as an
            // old one; it is asked again.
            if (!CloseRequest::Pending(g_.ProductName))
                WriteCloseNow();
            pause(50);
        }
        closed = !vb::App::InstanceRunning(program);
        setEnabled(true);
        if (closed || ended_)
            break;
        // Removing the files of a running product would leave it running from
        // deleted files and writing its settings back when it ends.
        if (vb::MsgBox(g_.ProductName + " is still running: it did not close when asked to.\r\n\r\nPlease close " +
                           g_.ProductName +
                           " (Exit in its File menu or in the menu of its notification-area icon), then press "
                           "Retry. Cancel ends the uninstallation without removing anything.",
                       vb::vbRetryCancel + vb::vbExclamation, modMyWizard::SetupDatMessageTitle()) != vb::vbRetry)
            break;
    }
    Label3[13]->setText(caption);
    return closed && !ended_;
}

bool frmWizard::Feedback()
{
    const QString reason = Text2->toPlainText();
    const QString email = Text3->text();
    const bool complete = !reason.trimmed().isEmpty() && looksLikeEmail(email);
    if (!complete &&
        vb::MsgBox("Please let us know why you are uninstalling " + g_.ProductName +
                       ". Most of the time there is an easy fix or a simple setting change. Your email address is "
                       "required for us to respond, however you can choose not to be notified of product updates. We "
                       "will never give your email address to any third party as per our privacy policy. Would you "
                       "like to continue without letting us know about the problem?",
                   vb::vbYesNo, QStringLiteral("Kelmora Feedback")) == vb::vbNo)
        return false;
    WriteCloseNow();

    QString programFiles = SPECIAL_FOLDERS::ProgramFilesFolder();
    if (!programFiles.endsWith('\\'))
        programFiles += '\\';
    txtInstallDirectory->setText(FullRegistry::ReadRegistry(HKEY_LOCAL_MACHINE, ProductSettingsKey(g_.ProductName),
                                                            SetupKeys::InstallDirectory,
                                                            programFiles + g_.ProductName));

    if (!reason.isEmpty() || looksLikeEmail(email)) {
        const QString query =
            Feedback::Query(g_.ProductName, g_.ApplicationVersion, Option1[0]->isChecked(), email, reason);
        // The window takes no input until the server has answered.
        setEnabled(false);
        Feedback::Send(Feedback::Address(Maker::FeedbackPage(), query));
        setEnabled(true);
    }
    return true;
}

void frmWizard::EmptyFolder(const QString &folder)
{
    if (!PathRules::IsInsideThePlaces(folder))
        return;
    const QString host = winpath::toHost(folder);
    if (host.isEmpty() || QFileInfo(host).isSymLink() || !QFileInfo(host).isDir())
        return;
    // Names come from the listing and are deleted one by one as they stand.
    const QDir dir(host);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(dir.filePath(name));
    PathRules::RemoveFolder(folder);
}

bool frmWizard::Remove()
{
    InstallDir = txtInstallDirectory->text();
    CurrentStep = 3;
    vb::DoEvents();
    vb::DoEvents();
    // Cancel ends the uninstallation with nothing removed, also when it came
    // while the feedback was sent or the page was shown.
    if (ended_)
        return false;

    if (g_.ProductName.isEmpty())
        return true;
    // Nothing is removed while the product runs: it would go on from deleted
    // files, and the close request would be deleted before it had been seen.
    if (!WaitForProductToClose()) {
        End();
        return false;
    }
    if (PathRules::IsOnDriveC(InstallDir)) {
        EmptyFolder(InstallDir + g_.HelpFileDirectory);
        EmptyFolder(InstallDir);
    } else {
        vb::MsgBox("The installation folder " + InstallDir +
                       " is not a folder on drive C:, so its files have not been removed.",
                   vb::vbExclamation + vb::vbOKOnly);
    }

    const QString startFolder = SPECIAL_FOLDERS::PathInSpecialFolder(CSIDL_PROGRAMS, g_.ProductName);
    if (!startFolder.isEmpty()) {
        const QString host = winpath::toHost(startFolder);
        if (!host.isEmpty() && !QFileInfo(host).isSymLink()) {
            // Sub-folders reached through a link are not the product's: left alone.
            const QDir dir(host);
            for (const QString &entry :
                 dir.entryList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks))
                EmptyFolder(startFolder + "\\" + entry);
            EmptyFolder(startFolder);
        }
        // Without a desktop folder there is no desktop shortcut to remove.
        const QString desktopShortcut = SPECIAL_FOLDERS::PathInSpecialFolder(CSIDL_DESKTOP, g_.ProductName + ".lnk");
        if (!desktopShortcut.isEmpty())
            PathRules::DeleteFile(desktopShortcut);
    }

    const QString entryKey = SetupKeys::UninstallEntry(g_.ProductName);
    for (const char *value : {"DisplayName", "DisplayIcon", "Inno Setup: App Path", "Inno Setup: Icon Group",
                              "Inno Setup: Setup Version", "Inno Setup: User", "UninstallString"})
        FullRegistry::DeleteRegistry(HKEY_LOCAL_MACHINE, entryKey, QString::fromLatin1(value));
    FullRegistry::DeleteRegistry(HKEY_LOCAL_MACHINE, entryKey, QString());
    FullRegistry::DeleteRegistry(HKEY_LOCAL_MACHINE, ProductKey(g_.ProductName), QString());
    FullRegistry::DeleteRegistry(HKEY_CURRENT_USER, ProductKey(g_.ProductName), QString());
    closeRequested_ = false; // gone with the product's settings
    return true;
}

} // namespace setup
