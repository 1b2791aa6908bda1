#include "platform/shell/FolderBrowser.h"
#include "platform/files/Paths.h"
#include "platform/shell/ShellFolders.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Answers the folder dialog with `answer` as soon as it is open.
std::unique_ptr<QTimer> answerTheDialog(std::function<void(QFileDialog *)> answer)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QTimer *t = timer.get();
    QObject::connect(t, &QTimer::timeout, [t, answer = std::move(answer)] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        t->stop();
        answer(dialog);
    });
    timer->start();
    return timer;
}

} // namespace

// The dialog's history and last folder must not stay behind in the user's
// configuration folder (QtProject.conf), where no uninstallation removes them.
TEST(FolderBrowser, LeavesNothingInTheUsersConfiguration)
{
    const QString config = testsupport::tempDir() + "/config";
    // The user's Qt settings are this test's configuration folder, whenever
    // this process first looked for them.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    const QString chosen = testsupport::platformRoot() + "/drive_c/Program Files";
    ASSERT_TRUE(QDir().mkpath(chosen));

    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "chosen" : "cancelled");
        const auto answer = answerTheDialog([&](QFileDialog *dialog) {
            if (accept) {
                dialog->setDirectory(chosen);
                static_cast<QDialog *>(dialog)->accept();
            } else {
                dialog->reject();
            }
        });
        FolderBrowser browser;
        const QString folder = browser.BrowseForFolder(nullptr, QStringLiteral("Choose"), 1, CSIDL_DESKTOP);
        EXPECT_FALSE(answer->isActive());
        EXPECT_EQ(folder, accept ? QStringLiteral("C:\\Program Files") : QString());
        EXPECT_EQ(
            QDir(config).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(", ").toStdString(),
            "");
        EXPECT_FALSE(QFileInfo::exists(testsupport::tempDir() + "/home/.config"));
    }
}

// Without a desktop folder the dialog opens at the home folder, not at
// whatever folder happens to be current.
TEST(FolderBrowser, WithoutADesktopFolderItOpensAtHome)
{
    const QString base = testsupport::tempDir();
    qunsetenv("XDG_DESKTOP_DIR");
    ASSERT_TRUE(QDir(base + "/home/Desktop").removeRecursively());
    ASSERT_EQ(ShellFolderPath(CSIDL_DESKTOP), "");
    QDir::setCurrent(base + "/data");

    QString opened;
    const auto answer = answerTheDialog([&](QFileDialog *dialog) {
        opened = dialog->directory().absolutePath();
        dialog->reject();
    });
    FolderBrowser browser;
    EXPECT_EQ(browser.BrowseForFolder(nullptr, QStringLiteral("Choose"), 1, CSIDL_DESKTOP), "");
    EXPECT_EQ(opened.toStdString(), (base + "/home").toStdString());
}
