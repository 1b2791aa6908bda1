#include "platform/shell/Shortcuts.h"
#include "platform/files/Paths.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

// A link path that names no drive lands at the host's root ("\Name") or in
// whatever folder is current ("Name"): a shell folder that was not found, with
// a name joined to it. Such a link is refused and nothing is written.
TEST(Shortcuts, ALinkPathWithoutADriveIsRefused)
{
    const QString base = testsupport::tempDir();
    QDir::setCurrent(base + "/home");
    // The drive-less rooted path whose host form lies in this test's own folder.
    const QString rooted = QString(base + "/data/Vantrel.lnk").replace('/', '\\');
    for (const QString &path : {rooted, QStringLiteral("Vantrel.lnk")}) {
        SCOPED_TRACE(path.toStdString());
        ShellLink link = CreateShortcut(path);
        link.TargetPath = QStringLiteral("C:\\Program Files\\Vantrel\\Vantrel.exe");
        EXPECT_FALSE(link.Save());
    }
    EXPECT_FALSE(QFileInfo::exists(base + "/data/Vantrel.desktop"));
    EXPECT_FALSE(QFileInfo::exists(base + "/home/Vantrel.desktop"));

    // With its drive the same link is written.
    ShellLink link = CreateShortcut(winpath::fromHost(base + "/data") + "\\Vantrel.lnk");
    link.TargetPath = QStringLiteral("C:\\Program Files\\Vantrel\\Vantrel.exe");
    EXPECT_TRUE(link.Save());
    EXPECT_TRUE(QFileInfo::exists(base + "/data/Vantrel.desktop"));
}
