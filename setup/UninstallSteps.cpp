// The removal's work: what Next does on each uninstall page.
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

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace setup {

namespace {

QString companyKey() { return "Software\\" + vb::App::CompanyName(); }

// "*@*.*": some text, "@", some text, ".", some text.
bool looksLikeEmail(const QString &text)
{
    const qsizetype at = text.indexOf('@');
    return at >= 0 && text.indexOf('.', at + 1) >= 0;
}

} // namespace

bool frmWizard::UninstallStep(std::int16_t step)
{
    using modMyWizard::g;
    switch (step) {
    case 0:
        if (!g().UninstallCloseInstructions.trimmed().isEmpty())
            vb::MsgBox(g().UninstallCloseInstructions, vb::vbOKOnly);
        WriteCloseNow();
        return true;
    case 1:
        if (!Feedback())
            return false;
        CurrentStep = 2;
        return UninstallStep(2);
    case 2:
        Remove();
        return true;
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
    if (modMyWizard::g().ProductName.isEmpty())
        return;
    FullRegistry::WriteRegistry(HKEY_CURRENT_USER, companyKey() + "\\" + modMyWizard::g().ProductName + "\\Settings",
                                QStringLiteral("CloseNow"), QStringLiteral("True"), false);
}

bool frmWizard::Feedback()
{
    using modMyWizard::g;
    const QString reason = Text2->toPlainText();
    const QString email = Text3->text();
    const bool complete = !reason.trimmed().isEmpty() && looksLikeEmail(email);
    if (!complete &&
        vb::MsgBox("Please let us know why you are uninstalling " + g().ProductName +
                       ". Most of the time there is an easy fix or a simple setting change. Your email address is "
                       "required for us to respond, however you can choose not to be notified of product updates. We "
                       "will never give your email address to any third party as per our privacy policy. Would you "
                       "like to continue without letting us know about the problem?",
                   vb::vbYesNo, QStringLiteral("Kelmora Feedback")) == vb::vbNo)
        return false;
    WriteCloseNow();

    QString programFiles = SPECIAL_FOLDERS::GetSpecialFolder(CSIDL_PROGRAM_FILES);
    if (programFiles.isEmpty())
        programFiles = QStringLiteral("C:\\Program Files\\");
    if (!programFiles.endsWith('\\'))
        programFiles += '\\';
    txtInstallDirectory->setText(FullRegistry::ReadRegistry(HKEY_LOCAL_MACHINE,
                                                            "Software\\Kelmora\\" + g().ProductName + "\\Settings",
                                                            QStringLiteral("InstallDirectory"),
                                                            programFiles + g().ProductName));

    if (!reason.isEmpty() || looksLikeEmail(email)) {
        const QString query = Feedback::Query(g().ProductName, g().ApplicationVersion, Option1[0]->isChecked(),
                                              email, reason);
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

void frmWizard::Remove()
{
    using modMyWizard::g;
    InstallDir = txtInstallDirectory->text();
    CurrentStep = 3;
    vb::DoEvents();
    vb::DoEvents();

    if (g().ProductName.isEmpty())
        return;
    if (PathRules::IsOnDriveC(InstallDir)) {
        EmptyFolder(InstallDir + g().HelpFileDirectory);
        EmptyFolder(InstallDir);
    } else {
        vb::MsgBox("The installation folder " + InstallDir +
                       " is not a folder on drive C:, so its files have not been removed.",
                   vb::vbExclamation + vb::vbOKOnly);
    }

    const QString programs = SPECIAL_FOLDERS::GetSpecialFolder(CSIDL_PROGRAMS);
    if (!programs.isEmpty()) {
        const QString startFolder = programs + "\\" + g().ProductName;
        const QString host = winpath::toHost(startFolder);
        if (!host.isEmpty() && !QFileInfo(host).isSymLink()) {
            // Sub-folders reached through a link are not the product's: left alone.
            const QDir dir(host);
            for (const QString &entry : dir.entryList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot |
                                                      QDir::NoSymLinks))
                EmptyFolder(startFolder + "\\" + entry);
            EmptyFolder(startFolder);
        }
        PathRules::DeleteFile(SPECIAL_FOLDERS::GetSpecialFolder(CSIDL_DESKTOP) + "\\" + g().ProductName + ".lnk");
    }

    const QString entryKey =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + g().ProductName + "_is1";
    for (const char *value : {"DisplayName", "DisplayIcon", "Inno Setup: App Path", "Inno Setup: Icon Group",
                              "Inno Setup: Setup Version", "Inno Setup: User", "UninstallString"})
        FullRegistry::DeleteRegistry(HKEY_LOCAL_MACHINE, entryKey, QString::fromLatin1(value));
    FullRegistry::DeleteRegistry(HKEY_LOCAL_MACHINE, entryKey, QString());
    FullRegistry::DeleteRegistry(HKEY_LOCAL_MACHINE, companyKey() + "\\" + g().ProductName, QString());
    FullRegistry::DeleteRegistry(HKEY_CURRENT_USER, companyKey() + "\\" + g().ProductName, QString());
}

} // namespace setup
