#include "platform/files/FileOps.h"
#include "platform/files/Paths.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TEST(Paths, DrivesLetterCaseAndExecutableNames)
{
    const QString c = testsupport::platformRoot() + "/drive_c";
    testsupport::writeFile(c + "/Program Files/Vantrel/Vantrel", "x");
    EXPECT_EQ(c + "/Program Files/Vantrel/Vantrel", winpath::toHost("c:\\PROGRAM FILES\\vantrel\\Vantrel.exe"));
    EXPECT_EQ(c + "/Program Files/New/setup", winpath::toHost("C:\\Program Files\\New\\setup.exe"));
    EXPECT_EQ(c + "/Program Files/Vantrel.desktop", winpath::toHost("C:/Program Files\\Vantrel.lnk"));
    EXPECT_EQ("/etc/hostname", winpath::toHost("Z:\\etc\\hostname"));
    EXPECT_TRUE(winpath::toHost("Q:\\nothing").isEmpty());
    EXPECT_EQ("C:\\Program Files\\Vantrel", winpath::fromHost(c + "/Program Files/Vantrel"));
    EXPECT_EQ("Z:\\usr\\bin", winpath::fromHost("/usr/bin"));
    EXPECT_EQ("Vantrel.exe", winpath::fileName("C:\\A\\Vantrel.exe"));
    EXPECT_EQ("C:\\A", winpath::parentOf("C:\\A\\Vantrel.exe"));
}

TEST(Files, KillDeletesWildcardMatchesWithoutRegardToCase)
{
    const QString dir = testsupport::platformRoot() + "/drive_c/d";
    for (const char *name : {"a.TMP", "b.tmp", "keep.txt"})
        testsupport::writeFile(dir + '/' + name, "x");
    EXPECT_EQ(2, winfile::Kill("C:\\d\\*.tmp"));
    EXPECT_EQ(QStringList({"keep.txt"}), QDir(dir).entryList(QDir::Files));
    EXPECT_EQ(0, winfile::Kill("C:\\d\\missing.txt"));
    EXPECT_EQ(0, winfile::Kill("Q:\\d\\keep.txt"));
}

TEST(Files, AppendLineEndsEachLineWithCrLf)
{
    ASSERT_TRUE(winfile::AppendLine("C:\\log.txt", "a"));
    ASSERT_TRUE(winfile::AppendLine("C:\\log.txt", "b"));
    QFile file(testsupport::platformRoot() + "/drive_c/log.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QByteArray("a\r\nb\r\n"), file.readAll());
    EXPECT_FALSE(winfile::AppendLine("C:\\no\\such\\folder\\log.txt", "a"));
}

TEST(Paths, DotDotStopsAtTheDriveRoot)
{
    const QString c = testsupport::platformRoot() + "/drive_c";
    EXPECT_EQ(c + "/registry/user.reg", winpath::toHost("C:\\..\\registry\\user.reg"));
    EXPECT_EQ(c + "/etc/passwd", winpath::toHost("C:\\..\\..\\..\\..\\etc\\passwd"));
    EXPECT_EQ(c + "/b", winpath::toHost("C:\\a\\..\\b"));
    EXPECT_EQ("/etc", winpath::toHost("Z:\\..\\etc"));
}

TEST(Files, KillReadsWildcardsAsWindowsDoes)
{
    const QString dir = testsupport::platformRoot() + "/drive_c/k";
    for (const char *name : {"a[bc].tmp", "ab.tmp", "README", "x.y"})
        testsupport::writeFile(dir + '/' + name, "x");
    EXPECT_EQ(1, winfile::Kill("C:\\k\\a[bc].tmp*"));
    EXPECT_TRUE(QFile::exists(dir + "/ab.tmp"));
    EXPECT_EQ(1, winfile::Kill("C:\\k\\a?.tmp"));
    EXPECT_EQ(2, winfile::Kill("C:\\k\\*.*"));
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files).isEmpty());
}
