/*
 * Checks how ParseSetupDat turns the lines of a setup description into the fields of a Globals:
 * key=value lines set named text fields, a block between file-list markers fills FileList, ADD
 * REGISTRY lines fill AddRegistry, and a bad line is reported by its one-based number with a
 * message. Three parameterised suites share one shape: each case carries a name, which PrintTo
 * prints and the suite uses as the test's name, plus the input lines and what is expected. Plain
 * tests cover the install-folder lookup in the registry, ByteDisplayText, SplitSetupDatLines,
 * ReadFlag and GetSystemDir.
 */
#include "common/FullRegistry.h"
#include "setup/modMyWizard.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using setup::modMyWizard::ByteDisplayText;
using setup::modMyWizard::FileEntry;
using setup::modMyWizard::Globals;
using setup::modMyWizard::ParseSetupDat;
using setup::modMyWizard::ReadOutcome;

namespace {

// field is a pointer to a QString member of Globals, so one test body can check any text field;
// expected is what that member must hold after parsing.
struct KeyCase {
    const char *name;
    QStringList lines;
    QString Globals::*field;
    QString expected;
};

// gtest finds this PrintTo by argument-dependent lookup in the same namespace and prints only the
// case name, not the struct's raw bytes, when a case fails.
void PrintTo(const KeyCase &c, std::ostream *os) { *os << c.name; }

class SetupDatKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SetupDatKeys, FillsTheField)
{
    const KeyCase &c = GetParam();
    Globals state;
    // ErrorLine 0 means the lines parsed without error; the message is streamed only to explain a
    // failure.
    const ReadOutcome outcome = ParseSetupDat(c.lines, state);
    EXPECT_EQ(outcome.ErrorLine, 0) << outcome.Error.toStdString();
    // Reads the member through the pointer-to-member, e.g. &Globals::ProductName for the PlainKey
    // case.
    EXPECT_EQ(state.*(c.field), c.expected);
}

// Key rules these cases fix: keys match without regard to case after outer spaces are trimmed, but
// inner spaces must match one for one and a leading tab is not trimmed. The value is split at the
// first '=' only and trimmed, and a later line replaces an earlier one. {progfiles} is replaced at
// every occurrence but only in that exact case. Inner spaces are skipped in sizes, so 2 500 000
// reads 2500000 bytes, shown as 2.5MB. The total is the sum, 600000000 + 900000000 = 1.5GB, and
// reads 0MB without either key, while a missing single key leaves its text empty.
INSTANTIATE_TEST_SUITE_P(
    Format, SetupDatKeys,
    ::testing::Values(
        KeyCase{"PlainKey", {"PRODUCT NAME=Vantrel"}, &Globals::ProductName, "Vantrel"},
        KeyCase{"SmallLettersAndSpaces", {"  product name   =   Vantrel  "}, &Globals::ProductName, "Vantrel"},
        KeyCase{"DoubleSpaceInsideKeyIsNotFound", {"PRODUCT  NAME=Vantrel"}, &Globals::ProductName, ""},
        KeyCase{"LineWithoutEqualsIgnored", {"PRODUCT NAME Vantrel"}, &Globals::ProductName, ""},
        KeyCase{"LaterLineReplaces", {"EXE NAME=Old.exe", "EXE NAME=Vantrel.exe"}, &Globals::ExeName, "Vantrel.exe"},
        KeyCase{"EqualsInValueKept", {"PRODUCT DESCRIPTION = a=b = c "}, &Globals::ProductDescription, "a=b = c"},
        KeyCase{"HelpFolderKeepsBackslash", {"HELP FILE DIRECTORY=\\Help"}, &Globals::HelpFileDirectory, "\\Help"},
        KeyCase{"HelpFileName", {"Help File Name = Vantrel-Help.htm"}, &Globals::HelpFileName, "Vantrel-Help.htm"},
        KeyCase{"Version", {"APPLICATION VERSION=2.4.0"}, &Globals::ApplicationVersion, "2.4.0"},
        KeyCase{"CloseInstructions",
                {"UNINSTALL CLOSE INSTRUCTIONS=Close it"},
                &Globals::UninstallCloseInstructions,
                "Close it"},
        KeyCase{"TabsAreNotTrimmed", {"\tPRODUCT NAME=Vantrel"}, &Globals::ProductName, ""},
        KeyCase{"ProgFiles",
                {"PRODUCT NAME=Vantrel", "DEFAULT INSTALL DIRECTORY={progfiles}\\Vantrel"},
                &Globals::DefaultInstallDirectory,
                "C:\\Program Files\\Vantrel"},
        KeyCase{"ProgFilesEveryOccurrence",
                {"DEFAULT INSTALL DIRECTORY={progfiles}\\A\\{progfiles}"},
                &Globals::DefaultInstallDirectory,
                "C:\\Program Files\\A\\C:\\Program Files"},
        KeyCase{"ProgFilesExactCaseOnly",
                {"DEFAULT INSTALL DIRECTORY=C:\\{PROGFILES}\\Vantrel"},
                &Globals::DefaultInstallDirectory,
                "C:\\{PROGFILES}\\Vantrel"},
        KeyCase{"SpaceC", {"REQUIRED SPACE ON C:=1500000000"}, &Globals::RequiredSpaceC, "1.5GB"},
        KeyCase{"SpaceLocalSkipsInnerSpaces",
                {"REQUIRED SPACE ON LOCAL: = 2 500 000 bytes"},
                &Globals::RequiredSpaceLocal,
                "2.5MB"},
        KeyCase{"TotalAddsBoth",
                {"REQUIRED SPACE ON C:=600000000", "REQUIRED SPACE ON LOCAL:=900000000"},
                &Globals::RequiredSpaceTotal,
                "1.5GB"},
        KeyCase{"TotalWithoutKeys", {"PRODUCT NAME=Vantrel"}, &Globals::RequiredSpaceTotal, "0MB"},
        KeyCase{"SpaceTextsStayEmptyWithoutKeys", {"PRODUCT NAME=Vantrel"}, &Globals::RequiredSpaceC, ""},
        KeyCase{"NoNumberReadsZero", {"REQUIRED SPACE ON C:=lots"}, &Globals::RequiredSpaceC, "0MB"}),
    [](const auto &info) { return std::string(info.param.name); });

// expected lists FileEntry values in the order {FileName, Destination, Force}, with Force kept as
// the flag's text; productName checks what lines after the block did.
struct ListCase {
    const char *name;
    QStringList lines;
    QList<FileEntry> expected;
    QString productName;
};

void PrintTo(const ListCase &c, std::ostream *os) { *os << c.name; }

class SetupDatFileList : public ::testing::TestWithParam<ListCase> {};

TEST_P(SetupDatFileList, ReadsEntries)
{
    const ListCase &c = GetParam();
    Globals state;
    const ReadOutcome outcome = ParseSetupDat(c.lines, state);
    ASSERT_EQ(outcome.ErrorLine, 0) << outcome.Error.toStdString();
    // Sizes are asserted first so the indexed comparisons below never read past either list.
    ASSERT_EQ(state.FileList.size(), c.expected.size());
    for (qsizetype i = 0; i < c.expected.size(); ++i) {
        EXPECT_EQ(state.FileList[i].Destination, c.expected[i].Destination) << i;
        EXPECT_EQ(state.FileList[i].FileName, c.expected[i].FileName) << i;
        EXPECT_EQ(state.FileList[i].Force, c.expected[i].Force) << i;
    }
    EXPECT_EQ(state.ProductName, c.productName);
}

// A file line is destination=file=flag. A two-part line takes the flag of the line before, so
// Readme.txt gets True from the line above it. A four-part line also takes the carried flag
// instead of its own third part, so b.dll gets false from a.dll. The start marker must be the
// exact upper-case text with no indent, while the end marker may be padded with spaces. Without an
// end marker every later line, even PRODUCT NAME=Vantrel, is read as a file entry, and a second
// block appends to the first.
INSTANTIATE_TEST_SUITE_P(
    Format, SetupDatFileList,
    ::testing::Values(
        ListCase{"FlagCarriedToNextLine",
                 {"<FILE LIST>", "LOCAL = Vantrel.exe = True", " START\\Tools = Readme.txt ", "<END FILE LIST>"},
                 {{"Vantrel.exe", "LOCAL", "True"}, {"Readme.txt", "START\\Tools", "True"}},
                 ""},
        ListCase{"FourPartsCarryTheFlag",
                 {"<FILE LIST>", "LOCAL=a.dll=false", "SYSTEM=b.dll=TRUE=x"},
                 {{"a.dll", "LOCAL", "false"}, {"b.dll", "SYSTEM", "false"}},
                 ""},
        ListCase{"NumbersAreFlags",
                 {"<FILE LIST>", "LOCAL=a=0", "LOCAL=b=2"},
                 {{"a", "LOCAL", "0"}, {"b", "LOCAL", "2"}},
                 ""},
        ListCase{"EndMarkerWithSpacesEndsBlock",
                 {"<FILE LIST>", "LOCAL=a=True", "   <END FILE LIST>  ", "PRODUCT NAME=Vantrel"},
                 {{"a", "LOCAL", "True"}},
                 "Vantrel"},
        ListCase{"IndentedStartMarkerStartsNothing", {" <FILE LIST>", "LOCAL=a=True", "<END FILE LIST>"}, {}, ""},
        ListCase{"SmallLetterStartMarkerStartsNothing", {"<file list>", "LOCAL=a=True"}, {}, ""},
        ListCase{"BlockRunsToEndOfFile",
                 {"<FILE LIST>", "LOCAL=a=True", "PRODUCT NAME=Vantrel"},
                 {{"a", "LOCAL", "True"}, {"Vantrel", "PRODUCT NAME", "True"}},
                 ""},
        ListCase{"SecondBlockAppends",
                 {"<FILE LIST>", "LOCAL=a=True", "<END FILE LIST>", "<FILE LIST>", "LOCAL=b=False", "<END FILE LIST>"},
                 {{"a", "LOCAL", "True"}, {"b", "LOCAL", "False"}},
                 ""}),
    [](const auto &info) { return std::string(info.param.name); });

// line is the one-based line number the error must name; mentions is a piece of text the message
// must contain.
struct BrokenCase {
    const char *name;
    QStringList lines;
    int line;
    const char *mentions;
};

void PrintTo(const BrokenCase &c, std::ostream *os) { *os << c.name; }

class SetupDatBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(SetupDatBroken, NamesTheLine)
{
    const BrokenCase &c = GetParam();
    Globals state;
    const ReadOutcome outcome = ParseSetupDat(c.lines, state);
    EXPECT_EQ(outcome.ErrorLine, c.line);
    // Only a fragment of the message is checked, so the wording around it may change.
    EXPECT_TRUE(outcome.Error.contains(QLatin1String(c.mentions))) << outcome.Error.toStdString();
}

// Rejected inputs: an ADD REGISTRY line needs four '|' fields, and every file-list line needs an
// '=', a blank one too. The first file line needs exactly three parts, and a flag must be
// non-empty and readable. File names, Start menu folders, product names and help folders are
// refused when they climb out with '..', use wildcards or carry a drive. The install folder needs
// a drive, and Q: is refused with the path quoted. A line longer than 32768 characters is refused,
// and the file-list case uses 40000 '=' signs.
INSTANTIATE_TEST_SUITE_P(
    Format, SetupDatBroken,
    ::testing::Values(
        BrokenCase{"TooFewRegistryFields", {"PRODUCT NAME=X", "ADD REGISTRY=HKLM|Software\\X|Name"}, 2, "four fields"},
        BrokenCase{"FileLineWithoutEquals", {"<FILE LIST>", "LOCAL=a=True", "b.dll"}, 3, "no \"=\""},
        BrokenCase{"BlankLineInsideBlock", {"<FILE LIST>", "LOCAL=a=True", "", "<END FILE LIST>"}, 3, "no \"=\""},
        BrokenCase{"FirstFileLineWithoutFlag", {"", "<FILE LIST>", "LOCAL=a.exe", "LOCAL=b=True"}, 3, "first line"},
        BrokenCase{"FirstFileLineWithFourParts", {"<FILE LIST>", "LOCAL=a=True=x"}, 2, "first line"},
        BrokenCase{"EmptyFlag", {"<FILE LIST>", "LOCAL=a= "}, 2, "empty"},
        BrokenCase{"UnreadableFlag", {"<FILE LIST>", "LOCAL=a=maybe"}, 2, "\"maybe\""},
        BrokenCase{"MissingDrive", {"DEFAULT INSTALL DIRECTORY=Q:\\Apps\\Vantrel"}, 1, "Q:\\Apps\\Vantrel"},
        BrokenCase{"FolderWithoutDrive", {"DEFAULT INSTALL DIRECTORY=\\Apps"}, 1, "drive"},
        // Names that would reach beyond the setup's folder or the installation's.
        BrokenCase{"FileNameClimbsOut", {"<FILE LIST>", "LOCAL = ..\\victim\\*.* = True"}, 2, "plain file name"},
        BrokenCase{"FileNameWildcard", {"<FILE LIST>", "LOCAL=a=True", "LOCAL=*.*"}, 3, "\"*.*\""},
        BrokenCase{"FileNameWithDrive", {"<FILE LIST>", "SYSTEM=Z:passwd=True"}, 2, "plain file name"},
        BrokenCase{"StartFolderClimbsOut", {"<FILE LIST>", "START\\..=a=True"}, 2, "Start menu folder"},
        BrokenCase{"ProductNameWithFolder", {"PRODUCT NAME=..\\Other"}, 1, "product name"},
        BrokenCase{"EmptyProductName", {"PRODUCT NAME="}, 1, "product name"},
        BrokenCase{"HelpFolderClimbsOut", {"HELP FILE DIRECTORY=\\..\\.."}, 1, "help folder"},
        BrokenCase{"HelpFolderWithoutBackslash", {"HELP FILE DIRECTORY=Help"}, 1, "help folder"},
        BrokenCase{"AbsurdlyLongLine",
                   {"PRODUCT NAME=X", "PRODUCT DESCRIPTION=" + QString(10'000'000, 'x')},
                   2,
                   "at most 32768"},
        BrokenCase{"AbsurdlyLongFileLine", {"<FILE LIST>", "LOCAL=a=True", QString(40'000, '=')}, 3, "at most 32768"}),
    [](const auto &info) { return std::string(info.param.name); });

// Rows keep file order, and keys match in any case and with spaces around '='. Fields are kept as
// written: ' Two ' keeps its spaces, a fifth field is dropped, and an unknown root such as Bad is
// still stored.
TEST(SetupDatRegistry, RowsKeepFileOrderAndFieldsAsWritten)
{
    Globals state;
    const ReadOutcome outcome =
        ParseSetupDat({"ADD REGISTRY=HKLM|Software\\A|One|1", "ADD REGISTRY = HKCU|Software\\B| Two |a=b|ignored",
                       "add registry=Bad|Software\\C|*|"},
                      state);
    ASSERT_EQ(outcome.ErrorLine, 0);
    ASSERT_EQ(state.AddRegistry.size(), 3);
    EXPECT_EQ(state.AddRegistry[0].Root, "HKLM");
    EXPECT_EQ(state.AddRegistry[0].Data, "1");
    EXPECT_EQ(state.AddRegistry[1].Root, "HKCU");
    EXPECT_EQ(state.AddRegistry[1].ValueName, " Two ");
    EXPECT_EQ(state.AddRegistry[1].Data, "a=b");
    EXPECT_EQ(state.AddRegistry[2].Root, "Bad");
    EXPECT_EQ(state.AddRegistry[2].KeyPath, "Software\\C");
    EXPECT_EQ(state.AddRegistry[2].ValueName, "*");
    EXPECT_EQ(state.AddRegistry[2].Data, "");
}

// An install folder already recorded under the product's Settings key replaces the default given
// in the file.
TEST(SetupDatRegistry, EarlierInstallationFolderWins)
{
    ASSERT_TRUE(WriteRegistry(HKEY_LOCAL_MACHINE, "Software\\Kelmora\\Vantrel\\Settings", "InstallDirectory",
                              "Z:\\opt\\Vantrel"));
    Globals state;
    ParseSetupDat({"PRODUCT NAME=Vantrel", "DEFAULT INSTALL DIRECTORY={progfiles}\\Vantrel"}, state);
    EXPECT_EQ(state.DefaultInstallDirectory, "Z:\\opt\\Vantrel");
}

// The lookup happens when the DEFAULT INSTALL DIRECTORY line is read, so a product name given on a
// later line is not yet known and the default stays.
TEST(SetupDatRegistry, LookupUsesTheProductNameReadSoFar)
{
    ASSERT_TRUE(WriteRegistry(HKEY_LOCAL_MACHINE, "Software\\Kelmora\\Vantrel\\Settings", "InstallDirectory",
                              "Z:\\opt\\Vantrel"));
    Globals state;
    ParseSetupDat({"DEFAULT INSTALL DIRECTORY={progfiles}\\Vantrel", "PRODUCT NAME=Vantrel"}, state);
    EXPECT_EQ(state.DefaultInstallDirectory, "C:\\Program Files\\Vantrel");
}

// Without a program-files folder (a file stands in its place on drive C:),
// {progfiles} still names C:\Program Files, not a folder on no drive.
TEST(SetupDatRegistry, ProgFilesWithoutAProgramFilesFolder)
{
    // platformRoot maps drive C: to drive_c, so this plain file takes the Program Files folder's
    // name.
    testsupport::writeFile(testsupport::platformRoot() + "/drive_c/Program Files", "file");
    Globals state;
    ParseSetupDat({"PRODUCT NAME=Vantrel", "DEFAULT INSTALL DIRECTORY={progfiles}\\Vantrel"}, state);
    EXPECT_EQ(state.DefaultInstallDirectory.toStdString(), "C:\\Program Files\\Vantrel");
}

// GB is used only above 1000MB, so 1000000000 shows as 1000MB. Values are rounded to two decimals
// with trailing zeros dropped: 1234567 gives 1.23MB, 15000 gives 0.02MB, 5000 gives 0MB,
// 1005000000 gives 1GB, and 999999999 rounds up to 1000MB.
TEST(SetupDatDisplay, ByteTexts)
{
    const struct {
        double bytes;
        const char *text;
    } cases[] = {
        {1500000000, "1.5GB"},
        {1000000000, "1000MB"},
        {2500000, "2.5MB"},
        {0, "0MB"},
        {1234567, "1.23MB"},
        {15000, "0.02MB"},
        {5000, "0MB"},
        {1015000000, "1.02GB"},
        {1005000000, "1GB"},
        {999999999, "1000MB"},
        {12000000000, "12GB"},
        // Beyond the digits a double holds: its shortest decimal, not its binary expansion.
        {1e35, "100000000000000000000000000GB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ByteDisplayText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

// Each of \r, \n and \r\n ends a line, so the \r after D=4\r\n gives one empty line before E. A
// final line end adds no empty line, and empty input gives no lines at all.
TEST(SetupDatLines, EveryLineEndCounts)
{
    EXPECT_EQ(setup::modMyWizard::SplitSetupDatLines("A=1\rB=2\nC=3\r\nD=4\r\n\rE"),
              (QStringList{"A=1", "B=2", "C=3", "D=4", "", "E"}));
    EXPECT_EQ(setup::modMyWizard::SplitSetupDatLines("A=1\r"), (QStringList{"A=1"}));
    EXPECT_TRUE(setup::modMyWizard::SplitSetupDatLines("").isEmpty());
    Globals state;
    // A file with only \r line ends still yields both keys.
    ParseSetupDat(setup::modMyWizard::SplitSetupDatLines("PRODUCT NAME=Vantrel\rEXE NAME=Vantrel.exe\r"), state);
    EXPECT_EQ(state.ProductName, "Vantrel");
    EXPECT_EQ(state.ExeName, "Vantrel.exe");
}

// ReadFlag ignores case for True and False, takes -1 as true and 0 as false, and sets ok to false
// for text it cannot read, such as yes.
TEST(SetupDatFlags, TruthValues)
{
    bool ok = false;
    EXPECT_TRUE(setup::modMyWizard::ReadFlag("tRUE", &ok));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(setup::modMyWizard::ReadFlag("False", &ok));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(setup::modMyWizard::ReadFlag("-1", &ok));
    EXPECT_FALSE(setup::modMyWizard::ReadFlag("0", &ok));
    EXPECT_TRUE(ok);
    setup::modMyWizard::ReadFlag("yes", &ok);
    EXPECT_FALSE(ok);
}

// The system folder comes back with a trailing backslash, so a file name can be appended directly.
TEST(SetupDatSystem, SystemFolderEndsInBackslash)
{
    EXPECT_EQ(setup::modMyWizard::GetSystemDir(), "C:\\Windows\\System32\\");
}

} // namespace
