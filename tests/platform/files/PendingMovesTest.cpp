#include "platform/files/PendingMoves.h"
#include "platform/files/Paths.h"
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
