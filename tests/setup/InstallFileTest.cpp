#include "common/FullRegistry.h"
#include "platform/files/Paths.h"
#include "platform/files/PendingMoves.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SystemInfo.h"
#include "platform/runtime/VersionInfo.h"
#include "setup/Module1.h"
#include "setup/modMyWizard.h"
#include "tests/setup/SetupTests.h"
#include "tests/support/FileModes.h"
#include "tests/support/PlantedLink.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace setup;
using modMyWizard::InstallFile;

namespace {

using setuptests::host;

QByteArray versioned(const char *version, const QByteArray &padding = {})
{
    return vb::VersionInfo::beginMarker() + "FileVersion=" + version + "\n" + vb::VersionInfo::endMarker() + padding;
}

// Windows 98, whose replacements at the next start go to WinInit.ini by
// their short names (the busy file's in C:\DEST, its copy's in C:\SRC).
void asWindows98()
{
    vb::EmulatedVersion w98;
    w98.platform = VER_PLATFORM_WIN32_WINDOWS;
    w98.major = 4;
    w98.minor = 10;
    w98.build = 2222;
    vb::setEmulatedVersion(w98);
    Module1::setShortPathLookup([](const QString &path) {
        return path.contains("Dest") ? QString("C:\\DEST\\BUSY~1.EXE") : QString("C:\\SRC\\BUSY~1.EXE");
    });
}

class InstallFileTest : public ::testing::Test {
protected:
    void SetUp() override { QDir().mkpath(host("C:\\Dest")); }
    void TearDown() override { Module1::setShortPathLookup(nullptr); }
    modMyWizard::Globals state;
    QString src = "C:\\Src\\File.dll";
    QString dst = "C:\\Dest\\File.dll";
};

} // namespace

TEST_F(InstallFileTest, VersionPolicy)
{
    struct Case {
        const char *name;
        QByteArray source;
        QByteArray destination; // empty: no destination
        bool force;
        modMyWizard::InstallFileResult expected;
    };
    const Case cases[] = {
        {"missing destination", versioned("1.0.0.0"), {}, false, modMyWizard::FileCopied},
        {"same version and length", versioned("1.0.0.0", "ab"), versioned("1.0.0.0", "cd"), false,
         modMyWizard::FileSame},
        {"newer source", versioned("2.0.0.0"), versioned("1.9.9.9"), false, modMyWizard::FileCopied},
        {"older source", versioned("1.0.0.0"), versioned("2.0.0.0"), false, modMyWizard::FileNewer},
        {"same version, other length", versioned("1.0.0.0", "a"), versioned("1.0.0.0", "abc"), false,
         modMyWizard::FileNewer},
        {"unversioned, other length", "plain", "plain text", false, modMyWizard::FileNewer},
        {"older source, forced", versioned("1.0.0.0"), versioned("2.0.0.0"), true, modMyWizard::FileCopied},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(host(dst));
        testsupport::writeFile(host(src), c.source);
        if (!c.destination.isEmpty())
            testsupport::writeFile(host(dst), c.destination);
        EXPECT_EQ(InstallFile(src, dst, 0, 10, c.force, state), c.expected);
        const QByteArray expectedContent = c.expected == modMyWizard::FileCopied ? c.source : c.destination;
        EXPECT_EQ(testsupport::readFile(host(dst)), expectedContent);
    }
}

TEST_F(InstallFileTest, ChunksAroundTheBoundaryGiveAnExactCopy)
{
    for (const int length : {0, 10, 49, 50, 51, 99, 100, 101, 5000}) {
        SCOPED_TRACE(length);
        QByteArray bytes(length, '\0');
        for (int i = 0; i < length; ++i)
            bytes[i] = static_cast<char>(i * 7 + 3);
        testsupport::writeFile(host(src), bytes);
        // A longer old file must not leave its tail behind.
        testsupport::writeFile(host(dst), QByteArray(length + 300, 'x'));
        int fileSteps = 0;
        modMyWizard::CopyBars bars;
        bars.File = [&](int) { ++fileSteps; };
        EXPECT_EQ(InstallFile(src, dst, 0, 10, true, state, bars), modMyWizard::FileCopied);
        EXPECT_EQ(testsupport::readFile(host(dst)), bytes);
        EXPECT_EQ(fileSteps, 50);
    }
}

TEST_F(InstallFileTest, ProgressSequence)
{
    testsupport::writeFile(host(src), QByteArray(100, 'a'));
    QList<int> total;
    QList<int> file;
    int fileMax = -1;
    modMyWizard::CopyBars bars;
    bars.FileMax = [&](int max) { fileMax = max; };
    bars.File = [&](int value) { file << value; };
    bars.Total = [&](int value) { total << value; };
    ASSERT_EQ(InstallFile(src, dst, 20, 30, false, state, bars), modMyWizard::FileCopied);
    EXPECT_EQ(fileMax, 49);
    ASSERT_EQ(total.size(), 50);
    ASSERT_EQ(file.size(), 50);
    // 20 + 0.2 i, halves to even: 20, 20, 20, 21, 21, 21, ... up to one step short of 30.
    EXPECT_EQ(total.mid(0, 8), (QList<int>{20, 20, 20, 21, 21, 21, 21, 21}));
    EXPECT_EQ(total.last(), 30);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(file[i], i);
}

TEST_F(InstallFileTest, FailedCopyIsNotReportedAsCopiedAndLeavesNoHalfFile)
{
    testsupport::writeFile(host(src), "payload");
    // The destination's folder is missing: nothing can be written.
    EXPECT_EQ(InstallFile(src, "C:\\Nowhere\\File.dll", 0, 10, true, state), modMyWizard::FileFailed);
    // The source is missing.
    EXPECT_EQ(InstallFile("C:\\Src\\Gone.dll", dst, 0, 10, true, state), modMyWizard::FileFailed);
    EXPECT_FALSE(QFileInfo::exists(host(dst)));
}

TEST_F(InstallFileTest, ProgramsStayRunnable)
{
    testsupport::writeFile(host("C:\\Src\\Tool"), "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(host("C:\\Src\\Tool"), QFile::permissions(host("C:\\Src\\Tool")) | QFile::ExeOwner);
    ASSERT_EQ(InstallFile("C:\\Src\\Tool.exe", "C:\\Dest\\Tool.exe", 0, 10, false, state), modMyWizard::FileCopied);
    EXPECT_TRUE(QFileInfo(host("C:\\Dest\\Tool")).isExecutable());
}

// The setup may end inside any yield of a copy (the user's session ends):
// the destination then holds what it held before, and nothing else is left
// in its folder.
TEST_F(InstallFileTest, ASetupEndedInsideTheCopyLeavesTheDestinationAsItWas)
{
    testsupport::writeFile(host(src), QByteArray(5000, 'n'));
    for (const bool oldFile : {true, false}) {
        SCOPED_TRACE(oldFile ? "over an old file" : "without one");
        QFile::remove(host(dst));
        if (oldFile)
            testsupport::writeFile(host(dst), "old file");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(20);
            modMyWizard::CopyBars bars;
            // Half-way through, the process ends in the yield that follows the chunk.
            bars.File = [](int i) {
                if (i == 25)
                    QTimer::singleShot(0, [] { ::kill(::getpid(), SIGKILL); });
            };
            InstallFile(src, dst, 0, 10, true, state, bars);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the copy ran to its end";
        if (oldFile) {
            EXPECT_EQ(testsupport::readFile(host(dst)), "old file");
        }
        EXPECT_EQ(QDir(host("C:\\Dest")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  oldFile ? QStringList{"File.dll"} : QStringList{});
    }
}

// A source that comes up short while it is copied (it was cut in the
// meantime) fails the copy: the old file keeps its bytes and its mode, and
// nothing else is left beside it.
TEST_F(InstallFileTest, ASourceCutShortDuringTheCopyLeavesTheOldFileWhole)
{
    // Chunks larger than a read buffer, so that each one is read from the file as it stands then.
    const qint64 chunk = 64 * 1024;
    testsupport::writeFile(host(src), QByteArray(50 * chunk, 's'));
    testsupport::writeFile(host(dst), "old file");
    ASSERT_TRUE(QFile::setPermissions(host(dst), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const mode_t oldMode = testsupport::modeOf(host(dst));
    modMyWizard::CopyBars bars;
    bool cut = false;
    bars.File = [&](int i) {
        if (i == 10)
            cut = QFile::resize(host(src), 10 * chunk + chunk / 2); // the chunk read next comes up short
    };
    EXPECT_EQ(InstallFile(src, dst, 0, 10, true, state, bars), modMyWizard::FileFailed);
    ASSERT_TRUE(cut);
    const QByteArray left = testsupport::readFile(host(dst));
    EXPECT_TRUE(left == "old file") << "the destination holds " << left.size() << " bytes";
    EXPECT_EQ(testsupport::modeOf(host(dst)), oldMode);
    EXPECT_EQ(QDir(host("C:\\Dest")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"File.dll"});
}

// A link at the destination's name is replaced by the copy; what it names
// keeps its bytes and its mode.
TEST_F(InstallFileTest, ALinkAtTheDestinationIsReplacedNotWrittenThrough)
{
    using testsupport::PlantedLink;
    testsupport::writeFile(host(src), versioned("2.0.0.0"));
    for (const PlantedLink::Target target : {PlantedLink::ToOwnFile, PlantedLink::Dangling}) {
        SCOPED_TRACE(target == PlantedLink::Dangling ? "naming nothing" : "naming a file");
        QFile::remove(host(dst));
        const PlantedLink link(host(dst), target);
        ASSERT_TRUE(link.planted());
        EXPECT_EQ(InstallFile(src, dst, 0, 10, true, state), modMyWizard::FileCopied);
        EXPECT_TRUE(link.untouched());
        EXPECT_TRUE(link.replacedByAFile());
        EXPECT_EQ(testsupport::readFile(host(dst)), versioned("2.0.0.0"));
    }
}

// A running program cannot be written: its replacement waits for the next start.
class InUse : public InstallFileTest {
protected:
    void SetUp() override
    {
        InstallFileTest::SetUp();
        QFile::copy(QStringLiteral("/bin/sleep"), host("C:\\Dest\\Busy"));
        running.start(host("C:\\Dest\\Busy"), {"30"});
        ASSERT_TRUE(running.waitForStarted());
        testsupport::writeFile(host("C:\\Src\\Busy"), "new program");
    }
    void TearDown() override
    {
        running.kill();
        running.waitForFinished();
        InstallFileTest::TearDown();
    }
    QProcess running;
    QString busySource = "C:\\Src\\Busy.exe";
    QString busy = "C:\\Dest\\Busy.exe";
};

TEST_F(InUse, NtRecordsOnePendingMoveCarriedOutAtTheNextStart)
{
    const QByteArray old = testsupport::readFile(host(busy));
    EXPECT_EQ(InstallFile(busySource, busy, 0, 10, true, state), modMyWizard::FileScheduled);
    EXPECT_TRUE(state.RestartNeeded);
    EXPECT_EQ(testsupport::readFile(host(busy)), old);
    const QList<winfile::PendingMove> moves = winfile::PendingMoves();
    ASSERT_EQ(moves.size(), 1);
    EXPECT_TRUE(moves[0].Replace);
    EXPECT_EQ(host(moves[0].To), host(busy));

    // The package folder may be gone by then: the new file waits beside its destination.
    QFile::remove(host(busySource));
    EXPECT_EQ(winfile::RunPendingMoves(), 1);
    EXPECT_EQ(testsupport::readFile(host(busy)), "new program");
    EXPECT_TRUE(winfile::PendingMoves().isEmpty());
    EXPECT_EQ(winfile::RunPendingMoves(), 0);
}

TEST_F(InUse, Windows98WritesWinInitTheLogOnListAndTheStartUpEntry)
{
    asWindows98();
    testsupport::writeFile(host("C:\\Windows\\WinInit.ini"), QByteArray("[Rename]\r\nNUL=C:\\OLD.TMP") + '\0' + "junk");

    EXPECT_EQ(InstallFile(busySource, busy, 0, 10, true, state), modMyWizard::FileScheduled);
    EXPECT_EQ(InstallFile(busySource, busy, 0, 10, true, state), modMyWizard::FileScheduled);
    EXPECT_TRUE(winfile::PendingMoves().isEmpty());
    EXPECT_EQ(testsupport::readFile(host("C:\\Windows\\WinInit.ini")),
              "[Rename]\r\nNUL=C:\\OLD.TMP\r\nC:\\DEST\\BUSY~1.EXE=C:\\SRC\\BUSY~1.EXE\r\n"
              "C:\\DEST\\BUSY~1.EXE=C:\\SRC\\BUSY~1.EXE\r\n");
    EXPECT_EQ(ReadRegistry(HKEY_CURRENT_USER, "Software\\Kelmora", "Rename", ""),
              "|C:\\DEST\\BUSY~1.EXE=" + busy + "|C:\\DEST\\BUSY~1.EXE=" + busy);
    EXPECT_EQ(ReadRegistry(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "KLRename", ""),
              "\"" + vb::App::Path() + "\\Setup.exe\" /Rename");
}

// The records of a replacement at the next start are never written through a
// link at their names: the copy that waits beside the destination and
// WinInit.ini take the link's place; a link at the pending list is no list,
// and nothing is recorded through it.
TEST_F(InUse, TheRecordsOfAReplacementAreNeverWrittenThroughALink)
{
    using testsupport::PlantedLink;
    struct Case {
        const char *name;
        bool windows98;
        QString at;
        PlantedLink::Target target;
        std::function<void(const PlantedLink &)> then;
    };
    const Case cases[] = {
        {"the waiting copy", false, host(busy + ".new"), PlantedLink::Dangling,
         [&](const PlantedLink &link) {
             EXPECT_TRUE(link.replacedByAFile());
             EXPECT_EQ(testsupport::readFile(link.at()), "new program");
             ASSERT_EQ(winfile::PendingMoves().size(), 1);
             EXPECT_EQ(host(winfile::PendingMoves()[0].From), link.at());
         }},
        {"the pending list", false, testsupport::platformRoot() + "/PendingFileRenameOperations",
         PlantedLink::ToOwnFile,
         [&](const PlantedLink &link) {
             EXPECT_TRUE(link.stillThere());
             EXPECT_TRUE(winfile::PendingMoves().isEmpty());
         }},
        {"WinInit.ini", true, host("C:\\Windows\\WinInit.ini"), PlantedLink::ToOwnFile,
         [&](const PlantedLink &link) {
             EXPECT_TRUE(link.replacedByAFile());
             EXPECT_TRUE(testsupport::readFile(link.at()).endsWith("\r\nC:\\DEST\\BUSY~1.EXE=C:\\SRC\\BUSY~1.EXE\r\n"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vb::resetEmulatedVersion();
        Module1::setShortPathLookup(nullptr);
        if (c.windows98) {
            asWindows98();
        }
        const PlantedLink link(c.at, c.target);
        ASSERT_TRUE(link.planted());
        EXPECT_EQ(InstallFile(busySource, busy, 0, 10, true, state), modMyWizard::FileScheduled);
        EXPECT_TRUE(link.untouched());
        c.then(link);
        QFile::remove(c.at);
        QFile::remove(testsupport::platformRoot() + "/PendingFileRenameOperations");
    }
}

// WinInit.ini is read only when it is a regular file, and at most its first
// 32768 bytes: a link or a named pipe at its name is no list, neither read
// through nor waited on, and the new list takes its place, its owner's alone.
TEST_F(InstallFileTest, WinInitIsReadOnlyFromARegularFileAndMadeForItsOwner)
{
    using testsupport::PlantedLink;
    const testsupport::UmaskScope open(0);
    asWindows98();
    const QString list = host("C:\\Windows\\WinInit.ini");
    QDir().mkpath(QFileInfo(list).absolutePath());
    const QByteArray line = "C:\\DEST\\BUSY~1.EXE=C:\\SRC\\BUSY~1.EXE\r\n";
    // More than a list's worth, so that a reader of the pipe would not wait but
    // take it.
    const QByteArray piped = "[Rename]\r\nC:\\PIPED.EXE=C:\\OTHER.EXE\r\n" + QByteArray(40000, ';');
    const QByteArray longList = "[Rename]\r\n" + QByteArray(40000, 'x');
    std::optional<PlantedLink> link;
    int pipe = -1;
    struct Case {
        const char *name;
        std::function<void()> plant;
        QByteArray expected;
        mode_t mode;
        std::function<void()> then;
    };
    const Case cases[] = {
        {"no list yet", [] {}, "[Rename]\r\n" + line, 0600, [] {}},
        {"a link to a file of the user's", [&] { link.emplace(list, PlantedLink::ToOwnFile); }, "[Rename]\r\n" + line,
         0600, [&] { EXPECT_TRUE(link->untouched()); }},
        // A writer holds the pipe open, and bytes wait in it.
        {"a named pipe",
         [&] {
             ASSERT_EQ(::mkfifo(QFile::encodeName(list).constData(), 0600), 0);
             pipe = ::open(QFile::encodeName(list).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
             ASSERT_GE(pipe, 0);
             ASSERT_EQ(::write(pipe, piped.constData(), size_t(piped.size())), piped.size());
         },
         "[Rename]\r\n" + line, 0600,
         [&] {
             QByteArray held(piped.size() + 1, '\0');
             const ssize_t n = ::read(pipe, held.data(), size_t(held.size()));
             EXPECT_EQ(n, piped.size()) << "the pipe was read";
             ::close(pipe);
         }},
        {"a list longer than what is read",
         [&] {
             testsupport::writeFile(list, longList);
             ::chmod(QFile::encodeName(list).constData(), 0640);
         },
         longList.left(32768) + "\r\n" + line, 0640, [] {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.plant();
        Module1::ReplaceOnRestart(src, dst);
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(list).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "a list of its own took the name";
        EXPECT_EQ(testsupport::readFile(list).toStdString(), c.expected.toStdString());
        EXPECT_EQ(testsupport::modeOf(list), c.mode);
        c.then();
        QFile::remove(list);
        link.reset();
    }
}
