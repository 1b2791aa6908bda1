#include "platform/files/PendingMoves.h"
#include "platform/files/Paths.h"
#include "tests/support/PlantedLink.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

// What stands at the list's path and is no list is left as it is: nothing is
// moved, nothing recorded, nothing read whole into memory.
TEST(PendingMoves, WhatIsNoListIsLeftAloneAndNothingMoves)
{
    const QString drive = testsupport::platformRoot() + "/drive_c";
    const QString list = testsupport::platformRoot() + "/PendingFileRenameOperations";
    const QByteArray move = "C:\\new.bin\n!C:\\old.bin\n";
    const struct {
        const char *what;
        std::function<void()> make;
    } cases[] = {
        {"a folder", [&] { QDir().mkpath(list + "/inside"); }},
        // Its first lines are a move like any other; the rest is far beyond
        // what an installation records.
        {"a list of more than a megabyte", [&] { testsupport::writeFile(list, move + QByteArray(1 << 20, '\n')); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeFile(drive + "/new.bin", "new");
        testsupport::writeFile(drive + "/old.bin", "old");
        c.make();
        const QFileInfo before(list);

        EXPECT_EQ(0, winfile::RunPendingMoves());
        EXPECT_EQ(QByteArray("old"), testsupport::readFile(drive + "/old.bin"));
        EXPECT_TRUE(QFileInfo::exists(drive + "/new.bin"));
        EXPECT_TRUE(winfile::PendingMoves().isEmpty());
        EXPECT_EQ(0,
                  MoveFileExA("C:\\new.bin", "C:\\old.bin", MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT));

        const QFileInfo after(list);
        EXPECT_EQ(before.isDir(), after.isDir());
        EXPECT_EQ(before.size(), after.size());
        EXPECT_EQ(before.lastModified(), after.lastModified());
        QFile::remove(list);
        QDir(list).removeRecursively();
    }
}

// A link at the list's name, or at its lock's, is neither followed nor
// replaced: the file it names would be read as moves to carry out, and
// written in their place. Nothing moves and nothing is recorded until it is
// moved away.
TEST(PendingMoves, ALinkAtTheListOrItsLockIsLeftAloneAndNothingGoesThroughIt)
{
    using testsupport::PlantedLink;
    const QString drive = testsupport::platformRoot() + "/drive_c";
    const QString list = testsupport::platformRoot() + "/PendingFileRenameOperations";
    // Read as a list, the user's file would move new.bin over old.bin.
    const QString ownList = PlantedLink::ownFile("moves.txt", "C:\\new.bin\n!C:\\old.bin\n");
    const struct {
        const char *what;
        QString at;
        QString target;
    } cases[] = {
        {"the list, naming a file", list, ownList},
        {"the list, naming nothing", list, PlantedLink::ownPlace("nothing")},
        {"the lock, naming a file", list + ".lock", ownList},
        {"the lock, naming nothing", list + ".lock", PlantedLink::ownPlace("nothing")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeFile(drive + "/new.bin", "new");
        testsupport::writeFile(drive + "/old.bin", "old");
        // What earlier cases left: their link, the lock a refused call made.
        QFile::remove(list);
        QFile::remove(list + ".lock");
        const PlantedLink link(c.at, c.target);
        ASSERT_TRUE(link.planted());

        EXPECT_EQ(0, winfile::RunPendingMoves());
        EXPECT_EQ(0,
                  MoveFileExA("C:\\new.bin", "C:\\old.bin", MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT));
        EXPECT_EQ(0, winfile::RunPendingMoves());
        EXPECT_EQ(QByteArray("old"), testsupport::readFile(drive + "/old.bin"));
        EXPECT_TRUE(link.untouched());
        EXPECT_TRUE(link.stillThere());
    }
}
