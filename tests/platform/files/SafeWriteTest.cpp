#include "platform/files/SafeWrite.h"
#include "tests/support/FileModes.h"
#include "tests/support/PlantedLink.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::modeOf;
using testsupport::PlantedLink;

QByteArray encoded(const QString &path) { return QFile::encodeName(path); }

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// A file written whole takes the place of a link at its name: the name then
// holds a file of its own, and what the link named stays as it was.
TEST(SafeWrite, AWholeFileTakesThePlaceOfALinkAndLeavesWhatItNamedAlone)
{
    const testsupport::UmaskScope open(0);
    const QString folder = testsupport::tempDir() + "/files";
    const QString source = testsupport::writeFile(testsupport::tempDir() + "/source.bin", "copied bytes");
    QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    struct Writer {
        const char *name;
        std::function<bool(const QByteArray &path)> write;
        QByteArray bytes;
        mode_t mode;
    };
    const Writer writers[] = {
        {"replaceFile", [](const QByteArray &path) { return hostio::replaceFile(path, "new bytes", 0600); },
         "new bytes", 0600},
        {"copyFile", [&](const QByteArray &path) { return hostio::copyFile(encoded(source), path); }, "copied bytes",
         0700},
        {"Replacement in parts",
         [](const QByteArray &path) {
             hostio::Replacement file(path, 0640);
             return file.open() && file.write("in ") && file.write("parts") && file.commit();
         },
         "in parts", 0640},
        {"Replacement under its own name, over a file left there",
         [](const QByteArray &path) {
             const QByteArray temporary = path + ".tmp42";
             testsupport::writeFile(QFile::decodeName(temporary), "left over");
             hostio::Replacement file(path, 0640, temporary);
             return file.open() && file.write("named") && file.commit();
         },
         "named", 0640},
    };
    for (const Writer &w : writers) {
        for (const PlantedLink::Target target : {PlantedLink::ToOwnFile, PlantedLink::Dangling}) {
            SCOPED_TRACE(std::string(w.name) + (target == PlantedLink::Dangling ? ", dangling link" : ", link"));
            const QString path = folder + "/file.txt";
            QFile::remove(path);
            const PlantedLink link(path, target);
            ASSERT_TRUE(link.planted());
            EXPECT_TRUE(w.write(encoded(path)));
            EXPECT_TRUE(link.untouched());
            ASSERT_TRUE(link.replacedByAFile());
            EXPECT_EQ(testsupport::readFile(path), w.bytes);
            // A link passes no mode on, least of all its target's.
            EXPECT_EQ(modeOf(path), w.mode);
            EXPECT_EQ(entriesOf(folder), QStringList{"file.txt"}) << "nothing else is left in the folder";
        }
    }
}

// A file written in place (appended to, written over) is opened only when it
// is itself a regular file: a link at its name is refused, whatever it names.
TEST(SafeWrite, AnOpenInPlaceRefusesALink)
{
    const QString folder = testsupport::tempDir() + "/files";
    for (const int flags : {O_WRONLY | O_APPEND | O_CREAT, O_RDWR | O_CREAT, O_RDWR}) {
        for (const PlantedLink::Target target : {PlantedLink::ToOwnFile, PlantedLink::Dangling}) {
            SCOPED_TRACE(testing::Message()
                         << "flags " << flags << (target == PlantedLink::Dangling ? ", dangling" : ""));
            const QString path = folder + "/log.txt";
            QFile::remove(path);
            const PlantedLink link(path, target);
            ASSERT_TRUE(link.planted());
            QByteArray why;
            const int fd = hostio::openInPlace(encoded(path), flags, 0600, &why);
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(errno, ELOOP);
            EXPECT_EQ(why, "is a link");
            if (fd >= 0)
                ::close(fd);
            EXPECT_TRUE(link.untouched());
            EXPECT_TRUE(link.stillThere());
        }
    }
    // A regular file is opened, and one that O_CREAT makes is its owner's.
    const testsupport::UmaskScope open(0);
    const QString path = folder + "/new.txt";
    const int fd = hostio::openInPlace(encoded(path), O_WRONLY | O_APPEND | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(modeOf(path), 0600u);
}

// A regular file that is replaced passes its mode on to the new one, as a
// file emptied and written again would have kept it.
TEST(SafeWrite, AReplacedFileKeepsItsMode)
{
    const QString path = testsupport::writeFile(testsupport::tempDir() + "/files/kept.txt", "old");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    ASSERT_EQ(modeOf(path), 0604u);
    EXPECT_TRUE(hostio::replaceFile(encoded(path), "new", 0600));
    EXPECT_EQ(testsupport::readFile(path), "new");
    EXPECT_EQ(modeOf(path), 0604u);
}

// Until commit() the name keeps the old file, and a writer that ends before
// then (killed, or dropping its work) leaves nothing else in the folder.
TEST(SafeWrite, AWriterThatEndsBeforeItsCommitLeavesTheOldFileAndNothingElse)
{
    const QString folder = testsupport::tempDir() + "/files";
    const QString path = testsupport::writeFile(folder + "/file.txt", "old content");
    {
        hostio::Replacement dropped(encoded(path));
        ASSERT_TRUE(dropped.open());
        ASSERT_TRUE(dropped.write(QByteArray(100000, 'n')));
    }
    EXPECT_EQ(testsupport::readFile(path), "old content");
    EXPECT_EQ(entriesOf(folder), QStringList{"file.txt"});

    const int status = testsupport::killAfter(
        [&](const std::function<void()> &ready) {
            hostio::Replacement killed(encoded(path));
            if (!killed.open() || !killed.write(QByteArray(100000, 'k')))
                ::_exit(3);
            ready();
            ::pause();
        },
        0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer got as far as its write";
    EXPECT_EQ(testsupport::readFile(path), "old content");
    EXPECT_EQ(entriesOf(folder), QStringList{"file.txt"}) << "a killed writer leaves no file behind";
}
