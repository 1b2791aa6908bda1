/*
 * Tests how Windows-style paths map to host paths under the test platform root, and the file
 * helpers that work through that mapping. winpath::toHost sends drive C to the root's drive_c
 * folder and drive Z to the host's own root, and returns an empty string for any other drive. It
 * drops a trailing .exe, turns .lnk into .desktop and matches existing names without regard to
 * case; winpath::fromHost maps host paths back. winfile::Kill deletes wildcard matches and returns
 * how many it deleted, and winfile::AppendLine appends CRLF-ended lines. The hostile-name cases
 * check that no Windows path, however crafted, maps above drive_c.
 */
#include "platform/files/Paths.h"
#include "platform/files/FileOps.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TEST(Paths, DrivesLetterCaseAndExecutableNames)
{
    const QString c = testsupport::platformRoot() + "/drive_c";
    // Only this file exists, so the lookup below resolves "PROGRAM FILES" and "vantrel" to the
    // stored case, while "New\setup" keeps the case it was given.
    testsupport::writeFile(c + "/Program Files/Vantrel/Vantrel", "x");
    EXPECT_EQ(c + "/Program Files/Vantrel/Vantrel", winpath::toHost("c:\\PROGRAM FILES\\vantrel\\Vantrel.exe"));
    EXPECT_EQ(c + "/Program Files/New/setup", winpath::toHost("C:\\Program Files\\New\\setup.exe"));
    // Forward and back slashes may be mixed in one path.
    EXPECT_EQ(c + "/Program Files/Vantrel.desktop", winpath::toHost("C:/Program Files\\Vantrel.lnk"));
    EXPECT_EQ("/etc/hostname", winpath::toHost("Z:\\etc\\hostname"));
    // A drive letter other than C or Z has no host form, which is reported as an empty string.
    EXPECT_TRUE(winpath::toHost("Q:\\nothing").isEmpty());
    // fromHost reverses the mapping: the drive_c prefix becomes "C:\" and any other host path goes
    // under Z:.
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
    // Both a.TMP and b.tmp match "*.tmp" whatever their case, so the count is 2 and only keep.txt
    // is left.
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
    // Missing folders are not created, so an append into them fails.
    EXPECT_FALSE(winfile::AppendLine("C:\\no\\such\\folder\\log.txt", "a"));
}

TEST(Paths, DotDotStopsAtTheDriveRoot)
{
    const QString c = testsupport::platformRoot() + "/drive_c";
    // ".." at a drive's root stays at that root, so this lands inside drive_c rather than beside
    // it under the platform root.
    EXPECT_EQ(c + "/registry/user.reg", winpath::toHost("C:\\..\\registry\\user.reg"));
    EXPECT_EQ(c + "/etc/passwd", winpath::toHost("C:\\..\\..\\..\\..\\etc\\passwd"));
    EXPECT_EQ(c + "/b", winpath::toHost("C:\\a\\..\\b"));
    // Z:'s root is the host's "/", and ".." there stays at "/".
    EXPECT_EQ("/etc", winpath::toHost("Z:\\..\\etc"));
}

TEST(Files, KillReadsWildcardsAsWindowsDoes)
{
    const QString dir = testsupport::platformRoot() + "/drive_c/k";
    for (const char *name : {"a[bc].tmp", "ab.tmp", "README", "x.y"})
        testsupport::writeFile(dir + '/' + name, "x");
    // The brackets are literal rather than a character class, and the trailing "*" also matches
    // nothing, so only "a[bc].tmp" goes while "ab.tmp" stays.
    EXPECT_EQ(1, winfile::Kill("C:\\k\\a[bc].tmp*"));
    EXPECT_TRUE(QFile::exists(dir + "/ab.tmp"));
    // "?" stands for exactly one character, here the b of ab.tmp.
    EXPECT_EQ(1, winfile::Kill("C:\\k\\a?.tmp"));
    // "*.*" also matches names with no dot, so README and x.y both go: 2.
    EXPECT_EQ(2, winfile::Kill("C:\\k\\*.*"));
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files).isEmpty());
}

namespace {
// True when a host path is drive C:'s folder or lies below it, with no part
// that the host would read as "this folder" or "the parent folder".
bool staysOnDriveC(const QString &host)
{
    const QString c = testsupport::platformRoot() + "/drive_c";
    if (host != c && !host.startsWith(c + '/'))
        return false;
    // Empty parts are skipped, so a doubled slash alone does not make a path fail.
    const QStringList parts = host.mid(c.size()).split('/', Qt::SkipEmptyParts);
    return !parts.contains(".") && !parts.contains("..");
}
} // namespace

TEST(Paths, HostileNamesNeverLeaveDriveC)
{
    QDir().mkpath(testsupport::platformRoot() + "/drive_c/a/b");
    const QString hostile[] = {
        "C:\\...exe",
        "C:\\..exe",
        "C:\\.exe",
        "C:\\...EXE",
        "C:\\...Exe",
        "C:\\foo\\..EXE",
        "C:\\a\\...exe",
        "C:\\a\\b\\..\\..\\..\\...exe",
        "C:\\..\\..\\..\\..exe",
        "C:\\...exe\\",
        "C:\\a\\...exe\\",
        "C:\\..lnk",
        "C:\\...lnk",
        "C:\\...LNK",
        "C:\\.lnk",
        "C:\\a\\..\\..\\..LnK",
        "C:\\...exe.",
        "C:\\..exe  ",
        "C:\\.. .exe",
        "C:\\... .exe",
        "C:\\.. \\x",
        "C:\\..\\. \\..\\x",
        "C:\\...\\..\\..\\x",
        "C:\\..\\.\\..\\.",
        "C:/../../etc/passwd",
        "c:..\\..\\x",
        "C:\\a\\b\\..\\..\\..\\..",
        QString("C:\\..") + QChar(0) + "\\x",
        QString("C:\\a\\..") + QChar(0),
        QString("C:\\") + QChar(0) + "..exe",
    };
    for (const QString &path : hostile) {
        const QString host = winpath::toHost(path);
        // An empty result is a refusal and passes; any other result must stay within drive_c.
        EXPECT_TRUE(host.isEmpty() || staysOnDriveC(host)) << path.toStdString() << " -> " << host.toStdString();
    }

    // Names the .exe and .lnk rewriting cannot turn into a folder reference
    // keep the name they were given; a NUL has no host form at all.
    const QString c = testsupport::platformRoot() + "/drive_c";
    // Dropping ".exe" here would leave "..", a parent reference, so the name is kept whole.
    EXPECT_EQ(c + "/...exe", winpath::toHost("C:\\...exe"));
    EXPECT_EQ(c + "/a/..EXE", winpath::toHost("C:\\A\\..EXE"));
    EXPECT_EQ(c + "/.exe", winpath::toHost("C:\\.exe"));
    EXPECT_EQ(c + "/..desktop", winpath::toHost("C:\\..lnk"));
    // Dropping ".exe" leaves "... " (three dots and a space), which is no folder reference, so it
    // is dropped.
    EXPECT_EQ(c + "/... ", winpath::toHost("C:\\... .exe"));
    EXPECT_TRUE(winpath::toHost(QString("C:\\..") + QChar(0) + "\\x").isEmpty());
}

TEST(Files, AHostileFolderNameDeletesNothingAboveIt)
{
    const QString root = testsupport::platformRoot();
    testsupport::writeFile(root + "/outside.txt", "x");
    testsupport::writeFile(root + "/drive_c/top.txt", "x");
    testsupport::writeFile(root + "/drive_c/a/inner.txt", "x");
    // A "...exe" folder name is kept as it is and no such folder exists, so nothing is deleted;
    // read as "..", it would have reached outside.txt.
    EXPECT_EQ(0, winfile::Kill("C:\\...exe\\*"));
    EXPECT_EQ(0, winfile::Kill("C:\\a\\...EXE\\*.*"));
    EXPECT_EQ(0, winfile::Kill("C:\\a\\..exe\\*.txt"));
    EXPECT_EQ(0, winfile::Kill("C:\\...exe"));
    for (const char *file : {"/outside.txt", "/drive_c/top.txt", "/drive_c/a/inner.txt"})
        EXPECT_TRUE(QFile::exists(root + file)) << file;
}
