/*
 * Tests the SQLite-backed jet engine that stores samples in a Backup table. It covers creation,
 * opening, appending, period reads, counting and deleting before a cutoff, and the upgrade that
 * adds a period index. Files get Windows-style paths built from host paths in the test temp
 * folder, while rawExec and direct sqlite3 calls set up or inspect files behind the engine's back.
 * Some tests fork and kill writers or creators to show that only whole transactions reach the
 * file. Others count progress callbacks to show that reads cost what their rows cost.
 */
#include "platform/files/Paths.h"
#include "platform/jet/Engine.h"
#include "platform/jet/JetError.h"
#include "platform/jet/engine_sqlite.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString hostPath(const QString &name) { return testsupport::tempDir() + '/' + name; }
QString winPath(const QString &name) { return winpath::fromHost(hostPath(name)); }

// Builds a sample at when; Up, Ping and SamplesPerSecond default to 0, 0 and 0.5.
jet::BackupRow row(const QDateTime &when, std::int32_t down, std::int32_t up = 0, std::int32_t ping = 0,
                   float factor = 0.5f)
{
    jet::BackupRow r;
    r.DateTime = when;
    r.SamplesPerSecond = factor;
    r.Down = down;
    r.Up = up;
    r.Ping = ping;
    return r;
}

const QDateTime Base(QDate(2026, 12, 15), QTime(14, 5, 0));

// Runs one statement on the file directly, bypassing the engine.
void rawExec(const QString &host, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(host).constData(), &db), SQLITE_OK);
    char *message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// Returns the number of the jet::Error the call throws, or 0 if it returns normally; any other
// exception escapes to the test.
int errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const jet::Error &e) {
        return e.number();
    }
    return 0;
}

// Shared by every test in the file, and inherited by the children the fork-based tests start.
jet::SqliteEngine engine;

} // namespace

TEST(JetEngine, CreatesTheBackupTableWithItsFieldsInOrder)
{
    auto db = engine.createDatabase(winPath("Vantrel.mdb"));
    EXPECT_EQ(db->count(), 0);
    // Releases the engine's handle before the file is opened directly.
    db.reset();

    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(hostPath("Vantrel.mdb")).constData(), &raw), SQLITE_OK);
    sqlite3_stmt *stmt = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(raw, "SELECT name, pk FROM pragma_table_info('Backup') ORDER BY cid", -1, &stmt, nullptr),
        SQLITE_OK);
    QStringList fields;
    // pk is nonzero for a primary-key column, marked here with a star, so the expected list shows
    // ID as the key and the columns in declaration order.
    while (sqlite3_step(stmt) == SQLITE_ROW)
        fields << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))) +
                      (sqlite3_column_int(stmt, 1) ? "*" : "");
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    EXPECT_EQ(fields, QStringList({"ID*", "DateTime", "SamplesPerSecond", "Down", "Up", "Ping"}));
}

TEST(JetEngine, CreationRefusesAnExistingFileAndLeavesNoFileWhenItFails)
{
    testsupport::writeFile(hostPath("Old.mdb"), "keep me");
    EXPECT_EQ(errorOf([] { engine.createDatabase(winPath("Old.mdb")); }), jet::ErrDatabaseExists);
    QFile old(hostPath("Old.mdb"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("keep me"));

    // The folder does not exist, so creation fails, and no partial file may be left at the target.
    EXPECT_NE(errorOf([] { engine.createDatabase(winPath("missing/folder/New.mdb")); }), 0);
    EXPECT_FALSE(QFileInfo::exists(hostPath("missing/folder/New.mdb")));
}

TEST(JetEngine, OpeningFailsForMissingForeignAndTablelessFiles)
{
    testsupport::writeFile(hostPath("Garbage.mdb"), QByteArray(4096, 'x'));
    rawExec(hostPath("Empty.mdb"), "CREATE TABLE Other (x)");

    // Opening must not create a missing file. A file of 'x' bytes yields SQLite's own NOTADB code,
    // and a valid SQLite file without the Backup table yields ErrTableMissing.
    EXPECT_NE(errorOf([] { engine.openDatabase(winPath("Nothing.mdb")); }), 0);
    EXPECT_FALSE(QFileInfo::exists(hostPath("Nothing.mdb")));
    EXPECT_EQ(errorOf([] { engine.openDatabase(winPath("Garbage.mdb")); }), SQLITE_NOTADB);
    EXPECT_EQ(errorOf([] { engine.openDatabase(winPath("Empty.mdb")); }), jet::ErrTableMissing);
}

TEST(JetEngine, AppendedRowsReadBackWithTheirValues)
{
    auto db = engine.createDatabase(winPath("V.mdb"));
    const std::int32_t big = std::numeric_limits<std::int32_t>::max();
    const std::int32_t small = std::numeric_limits<std::int32_t>::min();
    // The int32 extremes, a negative ping and a float with many digits must come back exactly, and
    // IDs start at 1 in append order.
    const std::vector<jet::BackupRow> rows = {row(Base.addSecs(2), 120, 15, 0, 0.5f),
                                              row(Base.addSecs(4), big, small, -1, 0.4997501f),
                                              row(Base.addSecs(6), 7, 8, 9, 1000.0f)};
    db->appendRows(rows);
    db.reset();

    db = engine.openDatabase(winPath("V.mdb"));
    const auto read = db->selectPeriod(Base, Base.addSecs(10));
    ASSERT_EQ(read.size(), 3u);
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].ID, static_cast<int>(i) + 1);
        EXPECT_EQ(read[i].DateTime, rows[i].DateTime);
        EXPECT_EQ(read[i].SamplesPerSecond, rows[i].SamplesPerSecond);
        EXPECT_EQ(read[i].Down, rows[i].Down);
        EXPECT_EQ(read[i].Up, rows[i].Up);
        EXPECT_EQ(read[i].Ping, rows[i].Ping);
    }
}

// Rows are stamped Base + 2 s x (Down / 10); ties in time keep their append order.
TEST(JetEngine, APeriodIsReadInTimeOrderBetweenExclusiveBounds)
{
    auto db = engine.createDatabase(winPath("V.mdb"));
    std::vector<jet::BackupRow> rows;
    // Seconds after Base: 20 and 21 and 22 at 4 s, 0 at 0 s, 10 at 2 s, 30 at 6 s, 40 and 41 at 8
    // s, so three rows tie at 4 s and two at 8 s.
    for (int down : {20, 0, 40, 10, 21, 30, 41, 22})
        rows.push_back(row(Base.addSecs(2 * (down / 10)), down));
    db->appendRows(rows);

    struct Case {
        const char *name;
        QDateTime after, before;
        std::int64_t limit;
        std::vector<int> downs;
    };
    // Both bounds are exclusive, so bounds at 0 s and 8 s drop the rows stamped exactly there. A
    // limit of -1 means no limit, and a limit keeps the earliest rows. Bounds of 3.999 s and 4.001
    // s still enclose the three rows at 4 s.
    const Case cases[] = {
        {"everything", Base.addSecs(-1), Base.addSecs(9), -1, {0, 10, 20, 21, 22, 30, 40, 41}},
        {"bounds on rows are left out", Base, Base.addSecs(8), -1, {10, 20, 21, 22, 30}},
        {"one second inside each bound", Base.addSecs(3), Base.addSecs(5), -1, {20, 21, 22}},
        {"limit keeps the earliest", Base.addSecs(-1), Base.addSecs(9), 4, {0, 10, 20, 21}},
        {"limit 0", Base.addSecs(-1), Base.addSecs(9), 0, {}},
        {"equal bounds", Base.addSecs(4), Base.addSecs(4), -1, {}},
        {"end before start", Base.addSecs(8), Base, -1, {}},
        {"bounds with fractions", Base.addSecs(3).addMSecs(999), Base.addSecs(4).addMSecs(1), -1, {20, 21, 22}},
    };
    for (const Case &c : cases) {
        std::vector<int> downs;
        for (const jet::BackupRow &r : db->selectPeriod(c.after, c.before, c.limit))
            downs.push_back(r.Down);
        EXPECT_EQ(downs, c.downs) << c.name;
    }
    // An invalid QDateTime, whether default-constructed or an impossible day, is refused as a type
    // mismatch instead of being read as some time.
    EXPECT_EQ(errorOf([&] { db->selectPeriod(QDateTime(), Base); }), jet::ErrTypeMismatch);
    EXPECT_EQ(errorOf([&] { db->selectPeriod(Base, QDateTime(QDate(2026, 2, 30), QTime(0, 0))); }),
              jet::ErrTypeMismatch);
}

TEST(JetEngine, DeletingBeforeACutoffKeepsTheCutoffItselfAndIdsAreNotReused)
{
    auto db = engine.createDatabase(winPath("V.mdb"));
    const QDateTime cutoff(QDate(2026, 11, 15), QTime(0, 0));
    db->appendRows(std::vector<jet::BackupRow>{row(cutoff.addDays(-40), 1), row(cutoff.addSecs(-1), 2), row(cutoff, 3),
                                               row(cutoff.addSecs(1), 4)});
    // The rows 40 days and 1 s before the cutoff are due, but the row at the cutoff is not. The
    // second argument of deleteBefore caps how many rows are removed, so the first call removes
    // only one of the two.
    EXPECT_EQ(db->countBefore(cutoff), 2);
    EXPECT_EQ(db->deleteBefore(cutoff, 1), 1);
    EXPECT_EQ(db->countBefore(cutoff), 1);
    EXPECT_EQ(db->deleteBefore(cutoff), 1);
    EXPECT_EQ(db->count(), 2);
    EXPECT_EQ(db->deleteBefore(cutoff), 0);

    // A day later the two remaining rows are due, leaving the table empty; the next append still
    // gets ID 5 after IDs 1 to 4.
    EXPECT_EQ(db->deleteBefore(cutoff.addDays(1)), 2);
    db->appendRows(std::vector<jet::BackupRow>{row(cutoff, 5)});
    EXPECT_EQ(db->selectPeriod(cutoff.addDays(-1), cutoff.addDays(1)).at(0).ID, 5);
}

TEST(JetEngine, AFailedAppendStoresNoneOfItsRowsAndNamesTheRow)
{
    engine.createDatabase(winPath("V.mdb"))->appendRows(std::vector<jet::BackupRow>{row(Base, 1)});
    // The trigger aborts any insert whose Down is 666, which is the third row of the next batch.
    rawExec(hostPath("V.mdb"),
            "CREATE TRIGGER refuse BEFORE INSERT ON Backup WHEN NEW.Down = 666 BEGIN SELECT RAISE(ABORT, 'no'); END");

    auto db = engine.openDatabase(winPath("V.mdb"));
    try {
        db->appendRows(std::vector<jet::BackupRow>{row(Base, 2), row(Base, 3), row(Base, 666), row(Base, 4)});
        FAIL() << "the append should fail";
    } catch (const jet::Error &e) {
        // The row number is the zero-based place in the batch. The count stays 1 because rows 2
        // and 3, which came before the failing row, were not kept either, and a later append works
        // normally.
        EXPECT_EQ(e.row(), 2);
    }
    EXPECT_EQ(db->count(), 1);
    db->appendRows(std::vector<jet::BackupRow>{row(Base, 5)});
    EXPECT_EQ(db->count(), 2);
}

TEST(JetEngine, AWriterKilledMidRunLeavesAReadableFileWithWholeTransactions)
{
    constexpr int Batch = 50;
    engine.createDatabase(winPath("V.mdb"));
    for (int round = 0; round < 3; ++round) {
        // Each round the child appends 50-row batches until it is killed; it exits with 1 if
        // opening or an append throws, which the WIFSIGNALED check then reports.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::vector<jet::BackupRow> rows;
            for (int i = 0; i < Batch; ++i)
                rows.push_back(row(Base.addSecs(i), i, i, i));
            try {
                auto db = engine.openDatabase(winPath("V.mdb"));
                for (;;)
                    db->appendRows(rows);
            } catch (...) {
            }
            _exit(1);
        }
        // Let the child get well into its writes before it is killed.
        std::int64_t seen = 0;
        // Polls every 10 ms, up to 500 times, until the count reaches 1000 rows in round 0, 2000
        // in round 1 and 3000 in round 2; an open that throws while the child writes is ignored.
        for (int wait = 0; wait < 500 && seen < (round + 1) * 20 * Batch; ++wait) {
            QThread::msleep(10);
            try {
                seen = engine.openDatabase(winPath("V.mdb"))->count();
            } catch (const jet::Error &) {
            }
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own";

        auto db = engine.openDatabase(winPath("V.mdb"));
        const std::int64_t rows = db->count();
        EXPECT_GT(rows, 0);
        // Each appendRows call is one transaction, so the count must be a whole number of batches;
        // the parent's own 50 rows keep that true for the next round.
        EXPECT_EQ(rows % Batch, 0) << "a transaction was stored in part";
        db->appendRows(std::vector<jet::BackupRow>(Batch, row(Base, 1)));
        EXPECT_EQ(db->count(), rows + Batch);
    }
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(hostPath("V.mdb")).constData(), &raw), SQLITE_OK);
    sqlite3_stmt *stmt = nullptr;
    // integrity_check answers with a single row reading ok when the file is undamaged.
    ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)), "ok");
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
}

namespace {

// Writes DateTime as the exact text given, so the engine later reads stamps it did not format
// itself.
void insertStamp(const QString &host, const char *stamp, int down)
{
    const QByteArray sql = "INSERT INTO Backup (DateTime, SamplesPerSecond, Down, Up, Ping) VALUES ('" +
                           QByteArray(stamp) + "', 0.5, " + QByteArray::number(down) + ", 0, 0)";
    rawExec(host, sql.constData());
}

} // namespace

TEST(JetEngine, DatesWithASpaceOrATCompareAsDatesNotAsText)
{
    engine.createDatabase(winPath("V.mdb"));
    // As text, the blank form of 10:00 on the cutoff day sorts below the T form of that day's
    // midnight, because a blank sorts below T; a text comparison against a T-form cutoff would
    // count it as due.
    insertStamp(hostPath("V.mdb"), "2026-11-15 23:59:59", 1);
    insertStamp(hostPath("V.mdb"), "2026-11-15T23:59:59", 2);
    insertStamp(hostPath("V.mdb"), "2026-11-16 10:00:00", 3);
    insertStamp(hostPath("V.mdb"), "2026-11-16T10:00:00", 4);
    auto db = engine.openDatabase(winPath("V.mdb"));
    const QDateTime cutoff(QDate(2026, 11, 16), QTime(0, 0));

    std::vector<int> inPeriod;
    for (const jet::BackupRow &r : db->selectPeriod(cutoff, cutoff.addDays(1)))
        inPeriod.push_back(r.Down);
    EXPECT_EQ(inPeriod, (std::vector<int>{3, 4}));
    // The first row read is the blank-form one, and it parses to 10:00 on the cutoff day.
    EXPECT_EQ(db->selectPeriod(cutoff, cutoff.addDays(1)).at(0).DateTime, QDateTime(cutoff.date(), QTime(10, 0)));

    EXPECT_EQ(db->countBefore(cutoff), 2);
    // Only the two rows of the previous day are due, one in each form; deleting one at a time
    // removes both.
    EXPECT_EQ(db->deleteBefore(cutoff, 1), 1);
    EXPECT_EQ(db->deleteBefore(cutoff), 1);
    std::vector<int> kept;
    for (const jet::BackupRow &r : db->selectPeriod(cutoff.addDays(-9), cutoff.addDays(9)))
        kept.push_back(r.Down);
    EXPECT_EQ(kept, (std::vector<int>{3, 4})) << "both forms of the cutoff day stay";
}

// Values another program or damage left in the fields: a row whose values
// are not 32-bit whole numbers is left out, counted, and not counted towards
// the limit; a field without a value reads as 0.
TEST(JetEngine, RowsWhoseValuesAreNot32BitNumbersAreLeftOutAndCounted)
{
    engine.createDatabase(winPath("V.mdb"));
    // Down is the second of the minute.
    const char *values[] = {"1, 0, 0",   "4294967346, 0, 0", "3, NULL, NULL",     "4, 'abc', 0",
                            "5, 0, 2.5", "6, 0, 0",          "7, 0, -4294967346", "8, 0, 0"};
    // Rows 1, 6 and 8 are plain; row 2's Down needs more than 32 bits; row 3 has NULL Up and Ping,
    // which read as 0; row 4 holds text, row 5 a fraction, and row 7 a value below the range.
    for (int i = 0; i < static_cast<int>(std::size(values)); ++i) {
        const QByteArray sql =
            "INSERT INTO Backup (DateTime, SamplesPerSecond, Down, Up, Ping) VALUES ('2026-12-15T14:05:0" +
            QByteArray::number(i + 1) + "', 0.5, " + values[i] + ")";
        rawExec(hostPath("V.mdb"), sql.constData());
    }
    auto db = engine.openDatabase(winPath("V.mdb"));
    struct Case {
        std::int64_t limit;
        std::vector<int> downs;
        std::int64_t unreadable;
    };
    // Unreadable rows are counted only until the limit is met: with limit 2 the read stops at row
    // 3, having passed only row 2, and with limit 3 it stops at row 6, having passed rows 2, 4 and
    // 5.
    const Case cases[] = {
        {-1, {1, 3, 6, 8}, 4}, {2, {1, 3}, 1}, {3, {1, 3, 6}, 3}, {4, {1, 3, 6, 8}, 4}, {9, {1, 3, 6, 8}, 4}};
    for (const Case &c : cases) {
        std::int64_t unreadable = -1;
        std::vector<int> downs;
        for (const jet::BackupRow &r : db->selectPeriod(Base, Base.addSecs(60), c.limit, &unreadable))
            downs.push_back(r.Down);
        EXPECT_EQ(downs, c.downs) << "limit " << c.limit;
        EXPECT_EQ(unreadable, c.unreadable) << "limit " << c.limit;
    }
    // Row 3 is the second row kept, and its NULL Up reads as 0.
    EXPECT_EQ(db->selectPeriod(Base, Base.addSecs(60)).at(1).Up, 0);
}

// The 32-bit range is kept to its last value at both ends, in each field.
TEST(JetEngine, ValuesAtThe32BitEdgesAreKeptAndOneBeyondIsLeftOut)
{
    engine.createDatabase(winPath("V.mdb"));
    struct Case {
        const char *values; // Down, Up, Ping
        bool kept;
    };
    // The first and last rows hold the exact edges and are kept; each of the six others has one
    // field one past the range, so six are unreadable.
    const Case cases[] = {
        {"2147483647, -2147483648, 2147483647", true},
        {"2147483648, 0, 0", false},
        {"-2147483649, 0, 0", false},
        {"0, 2147483648, 0", false},
        {"0, -2147483649, 0", false},
        {"0, 0, 2147483648", false},
        {"0, 0, -2147483649", false},
        {"-2147483648, 2147483647, -2147483648", true},
    };
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const QByteArray sql =
            "INSERT INTO Backup (DateTime, SamplesPerSecond, Down, Up, Ping) VALUES ('2026-12-15T14:05:0" +
            QByteArray::number(i + 1) + "', 0.5, " + cases[i].values + ")";
        rawExec(hostPath("V.mdb"), sql.constData());
    }
    std::int64_t unreadable = -1;
    const std::vector<jet::BackupRow> rows =
        engine.openDatabase(winPath("V.mdb"))->selectPeriod(Base, Base.addSecs(60), -1, &unreadable);
    EXPECT_EQ(unreadable, 6);
    std::vector<int> seconds;
    for (const jet::BackupRow &r : rows)
        seconds.push_back(r.DateTime.time().second());
    EXPECT_EQ(seconds, (std::vector<int>{1, 8}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Down, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(rows[0].Up, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(rows[1].Down, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(rows[1].Ping, std::numeric_limits<std::int32_t>::min());
}

TEST(JetEngine, ANewDatabaseIsTheOwnersOnlyAndLeftoversOfAnInterruptedCreationDoNotHinderIt)
{
    // What a creation killed early leaves beside the missing file.
    testsupport::writeFile(hostPath("V.mdb.new"), QByteArray(100, 'x'));
    testsupport::writeFile(hostPath("V.mdb.new-journal"), QByteArray(512, 'y'));
    // Creation succeeds despite the leftovers, and the test expects them to be gone afterwards.
    engine.createDatabase(winPath("V.mdb"))->appendRows(std::vector<jet::BackupRow>{row(Base, 1)});
    EXPECT_EQ(engine.openDatabase(winPath("V.mdb"))->count(), 1);
    EXPECT_FALSE(QFileInfo::exists(hostPath("V.mdb.new")));
    EXPECT_FALSE(QFileInfo::exists(hostPath("V.mdb.new-journal")));
    // QFile permission bits 0x0070 and 0x0007 are the group and other read, write and execute
    // flags.
    EXPECT_EQ(QFile::permissions(hostPath("V.mdb")) & 0x0077, 0) << "group and others read nothing";
}

TEST(JetEngine, ACreationKilledAtAnyPointLeavesNoFileOrAWorkingOne)
{
    // The child signals just before it creates; the kill comes ever later,
    // from before the first file call to after the last.
    for (int delayUs = 0; delayUs <= 6000; delayUs += 150) {
        // 41 runs, killing the child from 0 to 6000 us after it signals, in steps of 150 us.
        QFile::remove(hostPath("K.mdb"));
        const int status = testsupport::killAfter(
            [&](const std::function<void()> &ready) {
                ready();
                try {
                    engine.createDatabase(winPath("K.mdb"));
                } catch (...) {
                    _exit(2);
                }
            },
            delayUs);
        // Exit code 2 means createDatabase threw by itself rather than being killed.
        ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << "the creation failed on its own";

        // The next start: the file works, or there is none and it can be made.
        if (!QFileInfo::exists(hostPath("K.mdb")))
            engine.createDatabase(winPath("K.mdb"));
        auto db = engine.openDatabase(winPath("K.mdb"));
        db->appendRows(std::vector<jet::BackupRow>{row(Base, delayUs)});
        // A count of 1 also shows that a file left behind by a killed creation holds no rows.
        EXPECT_EQ(db->count(), 1) << "killed after " << delayUs << " us";
    }
}

namespace {

// The table as the earlier versions made it: no index beside the primary key.
constexpr const char *EarlierSchema = "CREATE TABLE Backup (ID INTEGER CONSTRAINT PrimaryKey PRIMARY KEY AUTOINCREMENT,"
                                      " DateTime TEXT, SamplesPerSecond REAL, Down INTEGER, Up INTEGER, Ping INTEGER)";

// count rows, one a minute from 2026-11-01 00:00 (Down = the minute), every
// other one in the older form with a blank between date and time.
void insertMinutes(const QString &host, int count)
{
    // The recursive CTE yields i from 0 to count - 1. Each stamp is minute i in T form, with the T
    // replaced by a blank when i is odd, and Down is i.
    const QByteArray sql = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                           QByteArray::number(count - 1) +
                           ") INSERT INTO Backup (DateTime, SamplesPerSecond, Down, Up, Ping) "
                           "SELECT replace(strftime('%Y-%m-%dT%H:%M:%S', '2026-11-01', '+' || i || ' minutes'), 'T',"
                           " CASE i % 2 WHEN 0 THEN 'T' ELSE ' ' END), 0.5, i, 0, 0 FROM n";
    rawExec(host, sql.constData());
}

std::vector<int> downsOf(const std::vector<jet::BackupRow> &rows)
{
    std::vector<int> downs;
    for (const jet::BackupRow &r : rows)
        downs.push_back(r.Down);
    return downs;
}

const QDateTime FirstMinute(QDate(2026, 11, 1), QTime(0, 0));

} // namespace

// What a statement costs, counted without a clock: the engine calls the
// progress callback once per thousand of its steps. A period, and the
// question whether any row is due, cost what their rows cost, not what the
// history holds.
TEST(JetEngine, APeriodAndTheQuestionOfRowsDueDoNotReadTheWholeHistory)
{
    engine.createDatabase(winPath("V.mdb"));
    insertMinutes(hostPath("V.mdb"), 50000);
    auto db = engine.openDatabase(winPath("V.mdb"));
    std::int64_t calls = 0;
    db->setProgress([&] {
        ++calls;
        return true;
    });

    // Noon of day 19 is minute 19 x 1440 + 720 = 28080; with exclusive bounds the next 10 minutes
    // give minutes 28081 to 28089, which is 9 rows.
    const QDateTime noon = FirstMinute.addDays(19).addSecs(12 * 3600);
    const std::vector<jet::BackupRow> period = db->selectPeriod(noon, noon.addSecs(10 * 60));
    EXPECT_EQ(downsOf(period), (std::vector<int>{28081, 28082, 28083, 28084, 28085, 28086, 28087, 28088, 28089}));
    // At most 2 callbacks allows about 2000 steps against a table of 50000 rows.
    EXPECT_LE(calls, 2) << "a period of 9 rows read the history";

    calls = 0;
    // The first row sits exactly on FirstMinute, so nothing is strictly before it, but one second
    // later it is.
    EXPECT_FALSE(db->anyBefore(FirstMinute));
    EXPECT_TRUE(db->anyBefore(FirstMinute.addSecs(1)));
    EXPECT_LE(calls, 2) << "asking whether a row is due read the history";
}

TEST(JetEngine, AFileOfAnEarlierVersionGainsTheIndexOnceAndReadsTheSameRows)
{
    rawExec(hostPath("Old.mdb"), EarlierSchema);
    insertMinutes(hostPath("Old.mdb"), 3000);
    auto db = engine.openDatabase(winPath("Old.mdb"));
    // From one second before minute 600 to one second after minute 700, which covers minutes 600
    // to 700 inclusive: 101 rows.
    const QDateTime from = FirstMinute.addSecs(600 * 60 - 1);
    const QDateTime to = FirstMinute.addSecs(700 * 60 + 1);
    const std::vector<jet::BackupRow> before = db->selectPeriod(from, to);
    ASSERT_EQ(before.size(), 101u);

    // Returns true only when it adds the index; the second call finds the index already there.
    EXPECT_TRUE(db->addPeriodIndex());
    EXPECT_FALSE(db->addPeriodIndex()) << "made twice";
    const std::vector<jet::BackupRow> after = db->selectPeriod(from, to);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].ID, before[i].ID);
        EXPECT_EQ(after[i].DateTime, before[i].DateTime);
        EXPECT_EQ(after[i].Down, before[i].Down);
    }
    // Minute 600 is even and so stored in T form, minute 601 is odd and so stored with a blank,
    // and both read back as their minutes.
    EXPECT_EQ(after.front().DateTime, FirstMinute.addSecs(600 * 60)); // "T" form
    EXPECT_EQ(after[1].DateTime, FirstMinute.addSecs(601 * 60));      // blank form
    EXPECT_TRUE(engine.createDatabase(winPath("New.mdb"))->addPeriodIndex() == false) << "a new file has it";
}

TEST(JetEngine, AStatementItsProgressCallbackStopsChangesNothing)
{
    rawExec(hostPath("Old.mdb"), EarlierSchema);
    insertMinutes(hostPath("Old.mdb"), 5000);
    auto db = engine.openDatabase(winPath("Old.mdb"));
    int calls = 0;
    // Answers true on the first two calls and false on the third, which stops the running
    // statement.
    db->setProgress([&] { return ++calls < 3; });
    EXPECT_EQ(errorOf([&] { db->addPeriodIndex(); }), jet::ErrInterrupted);
    calls = 0;
    EXPECT_EQ(errorOf([&] { db->deleteBefore(FirstMinute.addDays(30)); }), jet::ErrInterrupted);

    // An empty callback removes the progress hook. The unchanged count shows the stopped delete
    // removed nothing, and addPeriodIndex returning true shows the stopped build left no index.
    db->setProgress({});
    EXPECT_EQ(db->count(), 5000);
    EXPECT_TRUE(db->addPeriodIndex()) << "the stopped build left an index behind";
    // Three days of minutes: 3 x 24 x 60 = 4320 rows.
    EXPECT_EQ(db->deleteBefore(FirstMinute.addDays(3)), 3 * 24 * 60);
}

// Which stored texts the purge dates (and may delete) and which it keeps
// because they name no date and time in a stored form.
TEST(JetEngine, OnlyRealDatesAndTimesInAStoredFormAreDated)
{
    const char *const dated[] = {"2026-12-15T10:00:00", "2026-12-15 10:00:00", "2026-01-01T00:00:00",
                                 "2026-12-31T23:59:59", "2028-02-29T12:00:00", "2026-04-30 08:00:00"};
    // The refused stamps include a February 29 in a non-leap year, April 31, hour 24, minute or
    // second 60, a lower-case t, surrounding blanks, missing seconds or time, another field order,
    // a double blank and texts with no date at all.
    const char *const undated[] = {"2026-02-29T12:00:00",
                                   "2026-04-31T08:00:00",
                                   "2026-02-30 03:01:50",
                                   "2026-13-01T00:00:00",
                                   "2026-00-10T00:00:00",
                                   "2026-01-00T00:00:00",
                                   "2026-02-28T24:00:00",
                                   "2026-02-28T23:60:00",
                                   "2026-02-28T23:00:60",
                                   "2026-12-15t10:00:00",
                                   " 2026-12-15T10:00:00",
                                   "2026-12-15T10:00:00 ",
                                   "2026-12-15T10:00",
                                   "2026-12-15",
                                   "12/15/2026 10:00:00",
                                   "2026-12-15  10:00:00",
                                   "",
                                   "garbage"};
    // Down: the place in the lists, the dated ones first.
    engine.createDatabase(winPath("V.mdb"));
    int down = 0;
    for (const char *stamp : dated)
        insertStamp(hostPath("V.mdb"), stamp, down++);
    std::vector<int> expectedKept;
    for (const char *stamp : undated) {
        expectedKept.push_back(down);
        insertStamp(hostPath("V.mdb"), stamp, down++);
    }
    auto db = engine.openDatabase(winPath("V.mdb"));
    // A cutoff far past every dated stamp, so all six are due and only the undated ones stay.
    const QDateTime cutoff(QDate(2100, 1, 1), QTime(0, 0));
    const std::int64_t datedCount = std::int64_t(std::size(dated));
    EXPECT_EQ(db->countBefore(cutoff), datedCount);
    EXPECT_EQ(db->deleteBefore(cutoff), datedCount);
    std::vector<int> kept;
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(hostPath("V.mdb")).constData(), &raw), SQLITE_OK);
    sqlite3_stmt *stmt = nullptr;
    // Read directly, in ID order, to see which rows the purge left.
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT Down FROM Backup ORDER BY ID", -1, &stmt, nullptr), SQLITE_OK);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        kept.push_back(sqlite3_column_int(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    EXPECT_EQ(kept, expectedKept);
    EXPECT_FALSE(db->anyBefore(cutoff));
}
