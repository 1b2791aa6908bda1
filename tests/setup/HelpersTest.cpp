/*
 * Tests the setup helpers in Module1, FreeSpace and SPECIAL_FOLDERS against a layer that maps
 * Windows-style paths onto a host folder tree. Each test passes Windows paths to the helper, then
 * converts them with host() or winpath to check the result with Qt file calls. Shortcuts come out
 * as desktop entry files, and ShellExecuteA requests are caught by a recording launcher instead of
 * starting anything.
 */
#include "platform/files/Paths.h"
#include "platform/runtime/VersionInfo.h"
#include "platform/shell/ShellLauncherStandIn.h"
#include "setup/FreeSpace.h"
#include "setup/KnownFolders.h"
#include "setup/Module1.h"
#include "tests/setup/SetupTests.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

using namespace setup;

namespace {

using setuptests::host;
// Maps the Windows path through host() first, so the check sees the same host folder that the
// helpers created.
bool isDir(const QString &windowsPath) { return QFileInfo(host(windowsPath)).isDir(); }

using setuptests::readText;

TEST(MakePath, CreatesEveryMissingFolder)
{
    // One call must create all three levels. The next three checks confirm that each one exists,
    // not only the deepest.
    EXPECT_TRUE(Module1::MakePath("C:\\A\\B\\C"));
    EXPECT_TRUE(isDir("C:\\A"));
    EXPECT_TRUE(isDir("C:\\A\\B"));
    EXPECT_TRUE(isDir("C:\\A\\B\\C"));
}

TEST(MakePath, TrailingBackslashStopsAtTheLastFolderNamed)
{
    // The trailing backslash leaves an empty last component, so the walk ends at B and no further
    // folder is made.
    EXPECT_TRUE(Module1::MakePath("C:\\A\\B\\"));
    EXPECT_TRUE(isDir("C:\\A\\B"));
    EXPECT_FALSE(QFileInfo::exists(host("C:\\A\\B") + "/C"));
}

TEST(MakePath, ExistingFoldersDoNotStopTheWalk)
{
    // Creates a lowercase "a" directly on the host. MakePath is then given "A" and must reuse that
    // folder rather than make a second one.
    ASSERT_TRUE(QDir().mkpath(host("C:\\") + "/a"));
    EXPECT_TRUE(Module1::MakePath("C:\\A\\New\\Deeper"));
    // The existing folder is found without regard to letter case.
    EXPECT_TRUE(QFileInfo(host("C:\\") + "/a/New/Deeper").isDir());
}

TEST(MakePath, FailsWhereAFileStandsInTheWay)
{
    // A plain file named Blocked sits where a folder is needed, so creating Sub beneath it has to
    // fail.
    testsupport::writeFile(host("C:\\") + "/Blocked", "x");
    EXPECT_FALSE(Module1::MakePath("C:\\Blocked\\Sub"));
}

// Q: has no mapping in this layer, so no folder can be made there.
TEST(MakePath, FailsOnADriveThatDoesNotExist) { EXPECT_FALSE(Module1::MakePath("Q:\\Apps\\Vantrel")); }

TEST(Words, HighAndLowHalves)
{
    // 0x00020004 splits into a high half of 2 and a low half of 4. The next two cases cast to a
    // negative int32, yet the halves come back as 65534 and 65535, so they are read unsigned
    // rather than sign-extended.
    EXPECT_EQ(Module1::HiWord(0x00020004), 2);
    EXPECT_EQ(Module1::LoWord(0x00020004), 4);
    EXPECT_EQ(Module1::HiWord(static_cast<std::int32_t>(0xFFFE0001u)), 65534);
    EXPECT_EQ(Module1::LoWord(static_cast<std::int32_t>(0x0001FFFFu)), 65535);
}

TEST(FileVersion, ReadsTheEmbeddedRecord)
{
    // The version text may sit anywhere in the file between the begin and end markers; the prefix
    // before and the tail after are ignored.
    const QByteArray record = "binary prefix\0" + vb::VersionInfo::beginMarker() +
                              "ProductName=Vantrel\nFileVersion=2.4.1.7\n" + vb::VersionInfo::endMarker() + "tail";
    testsupport::writeFile(host("C:\\App\\Vantrel.exe"), record);
    EXPECT_EQ(Module1::GetFileVersion("C:\\App\\Vantrel.exe"), "2.4.1.7");
}

TEST(FileVersion, LargeComponentsShowAsTheirNumber)
{
    // Components up to 65535 come back as their full decimal value.
    testsupport::writeFile(host("C:\\App\\Big.dll"), vb::VersionInfo::beginMarker() + "FileVersion=40000.1.65535.0\n" +
                                                         vb::VersionInfo::endMarker());
    EXPECT_EQ(Module1::GetFileVersion("C:\\App\\Big.dll"), "40000.1.65535.0");
}

TEST(FileVersion, OwnProgramCarriesItsVersion)
{
    // The test program's own path is turned into a Windows path, and its embedded FileVersion must
    // equal what VersionInfo::own() reports.
    const QString self = winpath::fromHost(QCoreApplication::applicationFilePath());
    EXPECT_EQ(Module1::GetFileVersion(self), vb::VersionInfo::own().value("FileVersion"));
}

TEST(FileVersion, EmptyWithoutRecordOrFile)
{
    // A file without markers and a file that does not exist both give an empty string rather than
    // an error.
    testsupport::writeFile(host("C:\\App\\Plain.txt"), "just text");
    EXPECT_EQ(Module1::GetFileVersion("C:\\App\\Plain.txt"), "");
    EXPECT_EQ(Module1::GetFileVersion("C:\\App\\Missing.dll"), "");
}

TEST(ShortPath, ExistingPathIsItsOwnShortForm)
{
    // In this layer an existing path is its own short form, while a missing path gives "".
    testsupport::writeFile(host("C:\\Program Files\\Vantrel\\Vantrel-Help.htm"), "<html/>");
    EXPECT_EQ(Module1::GetShortPath("C:\\Program Files\\Vantrel\\Vantrel-Help.htm"),
              "C:\\Program Files\\Vantrel\\Vantrel-Help.htm");
    EXPECT_EQ(Module1::GetShortPath("C:\\Program Files\\Nothing.txt"), "");
}

TEST(ShortPath, PathLongerThanTheBufferStillComesBack)
{
    // 3 + 120 + 1 + 150 = 274 characters, and the whole path must still come back unchanged.
    const QString longPath = "C:\\" + QString(120, 'a') + "\\" + QString(150, 'b');
    testsupport::writeFile(host(longPath), "x");
    EXPECT_EQ(Module1::GetShortPath(longPath), longPath);
}

TEST(FreeSpace, DisplayTexts)
{
    // Units are decimal: 1e9 bytes is 1.00 GB. 999,999,999 stays below that threshold and rounds
    // to 1,000 MB. 2,500,000 shows as 2 MB, and 1,234,567,890,123 gets a thousands separator.
    const struct {
        double bytes;
        const char *text;
    } cases[] = {
        {1000000000, "[1.00 GB free]"},
        {999999999, "[1,000 MB free]"},
        {523000000, "[523 MB free]"},
        {1500000000, "[1.50 GB free]"},
        {0, "[0 MB free]"},
        {2500000, "[2 MB free]"},
        {1234567890123, "[1,234.57 GB free]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FreeSpace::FreeSpaceText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

TEST(FreeSpace, DriveTextFromTheDriveList)
{
    // A drive list entry with a lowercase letter and a label still yields a well-formed text. An
    // unmapped drive reads as zero free.
    const QString text = FreeSpace::GetFreeSpaceText("c: [Vantrel]");
    EXPECT_TRUE(text.startsWith('[') && text.endsWith(" free]")) << text.toStdString();
    EXPECT_EQ(FreeSpace::GetFreeSpaceText("Q:"), "[0 MB free]");
}

TEST(SpecialFolders, TempFolderEndsInBackslashAndExists)
{
    // The trailing backslash lets callers append a file name directly.
    const QString temp = SPECIAL_FOLDERS::GetTempDir();
    ASSERT_TRUE(temp.endsWith('\\'));
    EXPECT_TRUE(isDir(temp));
}

TEST(SpecialFolders, ShellFolders)
{
    const QString base = testsupport::tempDir();
    // The desktop and programs folders resolve under the test's temp tree, Program Files is a
    // fixed Windows path, and an unknown id such as 99 gives "".
    EXPECT_EQ(winpath::toHost(SPECIAL_FOLDERS::GetSpecialFolder(CSIDL_DESKTOP)), base + "/home/Desktop");
    EXPECT_EQ(winpath::toHost(SPECIAL_FOLDERS::GetSpecialFolder(CSIDL_PROGRAMS)), base + "/data/applications");
    EXPECT_EQ(SPECIAL_FOLDERS::GetSpecialFolder(CSIDL_PROGRAM_FILES), "C:\\Program Files");
    EXPECT_EQ(SPECIAL_FOLDERS::GetSpecialFolder(99), "");
}

TEST(SpecialFolders, NoDesktopFolderGivesEmpty)
{
    // Pointing XDG_DESKTOP_DIR at a folder that does not exist makes the desktop lookup return
    // empty.
    qputenv("XDG_DESKTOP_DIR", QFile::encodeName(testsupport::tempDir() + "/nowhere"));
    EXPECT_EQ(SPECIAL_FOLDERS::GetSpecialFolder(CSIDL_DESKTOP), "");
}

class Shortcut : public ::testing::Test {
protected:
    // The target is written without .exe and made executable, because the shortcut tests expect a
    // Vantrel.exe target to resolve to this host program.
    void SetUp() override
    {
        desktop = SPECIAL_FOLDERS::GetSpecialFolder(CSIDL_DESKTOP);
        target = testsupport::writeFile(host("C:\\Program Files\\Vantrel\\Vantrel"), "#!/bin/sh\n");
        QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner);
    }
    QString desktop;
    QString target;
};

TEST_F(Shortcut, PlainNameBecomesADesktopEntry)
{
    const QString image = testsupport::writeFile(host("C:\\Program Files\\Vantrel\\Vantrel.png"), "png");
    // Exec names the quoted host program followed by its arguments, Path is the program's folder,
    // and the icon location "Vantrel.exe,1" resolves to the Vantrel.png beside the program.
    ASSERT_TRUE(Module1::MakeShortcut(
        desktop + "\\Vantrel", "Bandwidth monitor", "C:\\Program Files\\Vantrel\\Vantrel.exe", "kldebug",
        "C:\\Program Files\\Vantrel", "", "C:\\Program Files\\Vantrel\\Vantrel.exe,1", 1));
    const QString entry = readText(host(desktop) + "/Vantrel.desktop");
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(entry.contains("\nName=Vantrel\n"));
    EXPECT_TRUE(entry.contains("\nComment=Bandwidth monitor\n"));
    EXPECT_TRUE(entry.contains("\nExec=\"" + target + "\" kldebug\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nPath=" + QFileInfo(target).absolutePath() + "\n"));
    EXPECT_TRUE(entry.contains("\nIcon=" + image + "\n")) << entry.toStdString();
}

// A desktop shows images as icons, never a program file.
TEST_F(Shortcut, IconIsAnImage)
{
    const QString dir = "C:\\Program Files\\Vantrel";
    const QString logo = testsupport::writeFile(host(dir + "\\Logo.svg"), "<svg/>");
    struct Case {
        const char *location;
        bool programImage; // Vantrel.png beside the program
        QString icon;      // the Icon= value, "" for none
    };
    // A program icon with index 1 or no index uses Vantrel.png if it is present. Index 0 with no
    // png gives no Icon line. An image path is used as it stands, and a missing image gives no
    // Icon even when Vantrel.png exists.
    const Case cases[] = {
        {"C:\\Program Files\\Vantrel\\Vantrel.exe,1", true, host(dir) + "/Vantrel.png"},
        {"C:\\Program Files\\Vantrel\\Vantrel.exe", true, host(dir) + "/Vantrel.png"},
        {"C:\\Program Files\\Vantrel\\Vantrel.exe,0", false, ""},
        {"C:\\Program Files\\Vantrel\\Logo.svg", false, logo},
        {"C:\\Program Files\\Vantrel\\Missing.png", true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location);
        // The png is removed first so that one case's image cannot carry over into the next.
        QFile::remove(host(dir) + "/Vantrel.png");
        if (c.programImage)
            testsupport::writeFile(host(dir) + "/Vantrel.png", "png");
        ASSERT_TRUE(Module1::MakeShortcut(desktop + "\\Vantrel", "", dir + "\\Vantrel.exe", "", dir, "",
                                          QString::fromLatin1(c.location), 1));
        const QString entry = readText(host(desktop) + "/Vantrel.desktop");
        if (c.icon.isEmpty())
            EXPECT_FALSE(entry.contains("\nIcon=")) << entry.toStdString();
        else
            EXPECT_TRUE(entry.contains("\nIcon=" + c.icon + "\n")) << entry.toStdString();
    }
}

TEST_F(Shortcut, DocumentTargetIsOpenedAndSpacesAreQuoted)
{
    const QString page = testsupport::writeFile(host("C:\\Program Files\\Vantrel\\Vantrel Help.htm"), "<html/>");
    // The .LNK suffix is dropped from the entry name. A document target opens through xdg-open,
    // with the path quoted because it contains a space.
    ASSERT_TRUE(Module1::MakeShortcut(desktop + "\\Vantrel Help.LNK", "Help for Vantrel",
                                      "C:\\Program Files\\Vantrel\\Vantrel Help.htm", "", "C:\\Program Files\\Vantrel",
                                      "", "", 1));
    EXPECT_FALSE(QFileInfo::exists(host(desktop) + "/Vantrel Help.LNK.desktop"));
    const QString entry = readText(host(desktop) + "/Vantrel Help.desktop");
    EXPECT_TRUE(entry.contains("\nExec=xdg-open \"" + page + "\"\n")) << entry.toStdString();
}

TEST_F(Shortcut, InternetShortcutKeepsItsName)
{
    // A .url name is kept as it is, and the file holds a URL= line instead of a desktop entry.
    ASSERT_TRUE(
        Module1::MakeShortcut(desktop + "\\Kelmora.url", "", "https://www.kelmora.example/", "", "", "", "", 1));
    EXPECT_TRUE(readText(host(desktop) + "/Kelmora.url").contains("URL=https://www.kelmora.example/"));
}

TEST_F(Shortcut, MissingFolderFails)
{
    // The folder under the desktop does not exist, so writing the entry fails.
    EXPECT_FALSE(Module1::MakeShortcut(desktop + "\\No Such Folder\\Vantrel", "",
                                       "C:\\Program Files\\Vantrel\\Vantrel.exe", "", "", "", "", 1));
}

TEST(ShellExecute, OpensDocumentsStartsProgramsAndRefusesWhatIsMissing)
{
    // The recording launcher stores each request instead of launching it. It is cleared after the
    // calls so later tests use the default.
    auto launcher = std::make_shared<RecordingShellLauncher>();
    ShellLauncher::setInstance(launcher);
    const QString page = testsupport::writeFile(host("C:\\App\\Vantrel-Help.htm"), "<html/>");
    const QString program = testsupport::writeFile(host("C:\\App\\Vantrel"), "#!/bin/sh\n");
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);

    // Success follows the Win32 rule of a result above 32. A relative file resolves against the
    // directory argument, and the verb matches regardless of case. A missing file or the print
    // verb is refused.
    EXPECT_GT(ShellExecuteA(nullptr, "Open", "Vantrel-Help.htm", "", "C:\\App", SW_SHOWNORMAL), 32);
    EXPECT_GT(ShellExecuteA(nullptr, "open", "C:\\App\\Vantrel.exe", "kldebug \"a b\"", "C:\\App", SW_SHOWNORMAL), 32);
    EXPECT_LE(ShellExecuteA(nullptr, "Open", "C:\\App\\Missing.htm", "", "", SW_SHOWNORMAL), 32);
    EXPECT_LE(ShellExecuteA(nullptr, "print", "C:\\App\\Vantrel-Help.htm", "", "", SW_SHOWNORMAL), 32);
    ShellLauncher::setInstance(nullptr);

    // Only the two accepted calls are recorded. The quoted "a b" arrives as one argument with its
    // quotes removed, and the working folder is the program's host folder.
    ASSERT_EQ(launcher->requests.size(), 2);
    EXPECT_EQ(launcher->requests[0].url, QUrl::fromLocalFile(page));
    EXPECT_EQ(launcher->requests[1].program, program);
    EXPECT_EQ(launcher->requests[1].arguments, QStringList({"kldebug", "a b"}));
    EXPECT_EQ(launcher->requests[1].workingFolder, QFileInfo(program).absolutePath());
}

} // namespace
