// A program that does not link SQLite itself, as the monitor: the engine loads
// the library for an open database and unloads it when the last one closes.
#include "platform/files/Paths.h"
#include "platform/jet/JetError.h"
#include "platform/jet/SqliteLibrary.h"
#include "platform/jet/engine_sqlite.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// Whether the library is mapped into the process at all.
bool mapped()
{
    void *handle = ::dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        ::dlclose(handle);
    return handle != nullptr;
}

jet::BackupRow rowAt(int second, std::int32_t down)
{
    jet::BackupRow row;
    row.DateTime = QDateTime(QDate(2026, 12, 15), QTime(14, 5, second));
    row.SamplesPerSecond = 0.5f;
    row.Down = down;
    return row;
}

TEST(SqliteLoading, TheLibraryIsLoadedOnlyWhileADatabaseIsOpen)
{
    jet::SqliteEngine engine;
    const QString path = winpath::fromHost(testsupport::tempDir() + "/History.mdb");
    ASSERT_FALSE(mapped());
    {
        const auto created = engine.createDatabase(path);
        EXPECT_TRUE(jet::sqlite::loaded());
        const jet::BackupRow rows[] = {rowAt(1, 10), rowAt(2, 20)};
        created->appendRows(rows);
        const auto second = engine.openDatabase(path); // two at once share it
        EXPECT_EQ(second->count(), 2);
    }
    EXPECT_FALSE(jet::sqlite::loaded());
    EXPECT_FALSE(mapped()) << "closing the last database unloads the library";

    // Loaded again for the next database, which finds what was stored.
    EXPECT_EQ(engine.openDatabase(path)->count(), 2);
    EXPECT_FALSE(mapped());

    // A failed open leaves it unloaded as well.
    bool failed = false;
    try {
        engine.openDatabase(winpath::fromHost(testsupport::tempDir() + "/Missing.mdb"));
    } catch (const jet::Error &) {
        failed = true;
    }
    EXPECT_TRUE(failed);
    EXPECT_FALSE(mapped());
}

} // namespace
