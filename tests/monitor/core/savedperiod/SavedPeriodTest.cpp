/*
 * Tests for SavedPeriod, which reads one period of saved samples back from the history text file
 * or from a database. For text, the tests check that lines are parsed in the locale given and that
 * damaged lines are skipped and counted. Bounds are exclusive, rows come back in time order, and
 * the limit is applied after sorting. A round trip through HistoryStore::Store::SaveToDatabase in
 * several locales must read back the same samples. For the database, a fixture fills a SQLite
 * database with 200 rows two seconds apart and reads it through the engine passed in. Missing,
 * foreign, cut and locked files must each give an error that names the path.
 */
#include "monitor/core/SavedPeriod.h"
#include "monitor/core/HistoryStore.h"
#include "monitor/core/Module1.h"
#include "platform/files/Paths.h"
#include "platform/jet/Engine.h"
#include "platform/jet/engine_sqlite.h"
#include "platform/jet/engine_unavailable.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

// Locale of the sample lines written by hand below, whose stamps take the form M/d/yyyy h:mm:ss
// AP.
const QLocale UnitedStates(QLocale::English, QLocale::UnitedStates);
// Time stamp of the first good line, 12/15/2026 2:05:00 PM; the other stamps are built as offsets
// from it.
const QDateTime Base(QDate(2026, 12, 15), QTime(14, 5, 0));

// Files are written through the host path, while the reader is given the Windows-form path that
// winpath::fromHost derives from it.
QString hostPath(const QString &name) { return testsupport::tempDir() + '/' + name; }
QString winPath(const QString &name) { return winpath::fromHost(hostPath(name)); }

// Writes the bytes under the test's temporary folder and returns the path in the form
// ReadTextPeriod expects.
QString writeText(const QString &name, const QByteArray &bytes)
{
    testsupport::writeFile(hostPath(name), bytes);
    return winPath(name);
}

// Collects the Down field of each row in result order; the tests number their rows through Down so
// that order and membership compare as one vector.
std::vector<int> downs(const SavedPeriod::Result &result)
{
    std::vector<int> d;
    for (const jet::BackupRow &row : result.rows)
        d.push_back(row.Down);
    return d;
}

const QByteArray Header = "#Date and Time, Sample Multiplier, Download, Upload, Ping\r\n";

// Lines as the monitor writes them in a United States English locale,
// mixed with lines that a crash, a foreign program or a hostile hand left
// behind: each bad line is skipped and counted, the others are read.
TEST(SavedPeriodText, DamagedAndHostileLinesAreSkippedOneByOne)
{
    // Up at INT32_MAX and Ping at INT32_MIN must both be accepted, as must a factor with a decimal
    // point.
    const QByteArray good1 = "12/15/2026 2:05:00 PM,0.5,1,2147483647,-2147483648\r\n"; // the 32-bit edges
    // Two seconds after Base, with a factor of seven significant digits that must come back as
    // exactly the same float.
    const QByteArray good2 = "12/15/2026 2:05:02 PM,0.4997501,2,16,31\r\n";
    const QByteArray good3 = "12/15/2026 11:59:58 PM,1,3,17,-1\r\n";
    // Midnight written as the date alone, the form the store writes for a stamp of 00:00:00.
    const QByteArray midnight = "12/16/2026,0.5,4,18,0\r\n";
    struct Bad {
        const char *why;
        QByteArray line;
    };
    // Each entry must raise the skipped count by exactly one, so the test compares that count with
    // the size of this array.
    const Bad bad[] = {
        {"no comma", "garbage\r\n"},
        {"cut short", "12/15/2026 2:05:04 PM,0.5,120,1"},
        {"four fields", "12/15/2026 2:05:04 PM,0.5,120,15\r\n"},
        {"six fields with a decimal point", "12/15/2026 2:05:04 PM,0,5,120,15,0\r\n"},
        {"seven fields", "12/15/2026 2:05:04 PM,0.5,1,2,3,4,5\r\n"},
        {"not a number", "12/15/2026 2:05:04 PM,0.5,12x,15,0\r\n"},
        {"beyond 32 bits", "12/15/2026 2:05:04 PM,0.5,99999999999,15,0\r\n"},
        {"one above 32 bits", "12/15/2026 2:05:04 PM,0.5,1,2147483648,0\r\n"},
        {"one below 32 bits", "12/15/2026 2:05:04 PM,0.5,1,15,-2147483649\r\n"},
        {"factor", "12/15/2026 2:05:04 PM,fast,1,15,0\r\n"},
        {"no such date", "13/45/2026 2:05:04 PM,0.5,1,2,3\r\n"},
        {"no such time", "12/15/2026 25:61:00 PM,0.5,1,2,3\r\n"},
        {"another format", "2026-12-15 14:05:04,0.5,1,2,3\r\n"},
        {"query text", "12/15/2026 2:05:04 PM'; DROP TABLE Backup; --,0.5,1,2,3\r\n"},
        {"NUL bytes", "12/15/2026 2:05:04 PM,0.5," + QByteArray(2, '\0') + ",2,3\r\n"},
        {"very long", QByteArray(100000, '7') + ",0.5,1,2,3\r\n"},
    };
    QByteArray file = Header + good1;
    // A line without its own line end gets CR LF first, so that it stays a line of its own; an
    // empty line then follows each bad one. Because skipped must equal the number of bad lines,
    // blank lines are not counted.
    for (const Bad &b : bad)
        file += b.line + (b.line.endsWith('\n') ? "" : "\r\n") + "\r\n";
    // The second line starting with '#' is neither read nor counted as skipped.
    file += good2 + "#a second header line\r\n" + good3 + midnight;
    // The final line has no CR LF and must still be read.
    file += "12/16/2026 12:00:02 AM,0.5,5,19,0"; // the last line, without its line end

    // The window runs from one second before Base to two days after it, so every good line falls
    // inside; a limit of -1 means no limit.
    const auto result = SavedPeriod::ReadTextPeriod(writeText("Vantrel.csv", file), Base.addSecs(-1), Base.addDays(2),
                                                    -1, UnitedStates);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(downs(result), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(result.skipped, static_cast<std::int64_t>(std::size(bad)));
    EXPECT_EQ(result.rows.at(0).Up, 2147483647);
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int before the
    // minus is applied.
    EXPECT_EQ(result.rows.at(0).Ping, -2147483647 - 1);
    const jet::BackupRow &second = result.rows.at(1);
    EXPECT_EQ(second.DateTime, Base.addSecs(2));
    // Exact float comparison: parsing the text must give the very float that was written.
    EXPECT_EQ(second.SamplesPerSecond, 0.4997501f);
    EXPECT_EQ(second.Up, 16);
    EXPECT_EQ(second.Ping, 31);
    EXPECT_EQ(result.rows.at(2).Ping, -1);
    EXPECT_EQ(result.rows.at(3).DateTime, QDateTime(QDate(2026, 12, 16), QTime(0, 0)));
    EXPECT_EQ(result.rows.at(4).DateTime, QDateTime(QDate(2026, 12, 16), QTime(0, 0, 2)));
}

// Row i carries Down i, so each case lists the rows it expects by their file positions.
TEST(SavedPeriodText, APeriodKeepsTheRowsStrictlyBetweenItsBoundsInTimeOrder)
{
    // Written in time order except where the clock was set back by a minute.
    QByteArray file = Header;
    // Offsets in seconds from Base. Row 4 at +60 lies between rows 3 (+4) and 5 (+6) in the file,
    // and rows 6 and 7 share +8.
    const int seconds[] = {-2, 0, 2, 4, 60, 6, 8, 8, 10};
    for (int i = 0; i < static_cast<int>(std::size(seconds)); ++i)
        file += UnitedStates.toString(Base.addSecs(seconds[i]), "M/d/yyyy h:mm:ss AP").toLatin1() + ",0.5," +
                QByteArray::number(i) + ",0,0\r\n";
    const QString path = writeText("Vantrel.csv", file);

    struct Case {
        const char *name;
        QDateTime after, before;
        std::int64_t limit;
        std::vector<int> downs;
    };
    // First case: after Base and before +10 exclusive, stamps 0 and 10 drop out, leaving 2, 4, 6,
    // 8, 8, which are rows 2, 3, 5, 6, 7; rows with equal stamps keep their file order. Sorting
    // moves row 4 (+60) to the end. With a limit of 5 the earliest five after sorting are 0, 1, 2,
    // 3, 5. An end before the start gives no rows and no error.
    const Case cases[] = {
        {"bounds on rows are left out", Base, Base.addSecs(10), -1, {2, 3, 5, 6, 7}},
        {"whole file, time order", Base.addSecs(-3), Base.addSecs(61), -1, {0, 1, 2, 3, 5, 6, 7, 8, 4}},
        {"limit keeps the earliest", Base.addSecs(-3), Base.addSecs(61), 3, {0, 1, 2}},
        // The row written before the clock went back is not among the earliest five.
        {"limit after sorting", Base.addSecs(-3), Base.addSecs(61), 5, {0, 1, 2, 3, 5}},
        {"other days", Base.addDays(1), Base.addDays(2), -1, {}},
        {"end before start", Base.addSecs(10), Base, -1, {}},
    };
    for (const Case &c : cases) {
        const auto result = SavedPeriod::ReadTextPeriod(path, c.after, c.before, c.limit, UnitedStates);
        ASSERT_TRUE(result.ok()) << c.name;
        EXPECT_EQ(downs(result), c.downs) << c.name;
        // Every line here is well formed, so no case may report a skipped line.
        EXPECT_EQ(result.skipped, 0) << c.name;
    }
}

// What the monitor writes reads back to the same samples: with a decimal
// comma (one field more), native digits, the AM/PM mark first or last.
TEST(SavedPeriodText, ReadsBackWhatTheStoreWritesInTheUsersFormats)
{
    // Each locale changes how the store writes stamps and numbers. German writes a decimal comma,
    // which adds a field; others bring native digits or put the AM/PM mark first.
    for (const QLocale &locale :
         {QLocale(QLocale::German, QLocale::Germany), UnitedStates, QLocale(QLocale::Hungarian, QLocale::Hungary),
          QLocale(QLocale::Korean, QLocale::SouthKorea), QLocale(QLocale::Arabic, QLocale::Egypt),
          QLocale(QLocale::Chinese, QLocale::China)}) {
        SCOPED_TRACE(locale.name().toStdString());
        // The store formats with the default locale, so it is set before the flush and the same
        // locale is passed to the reader.
        QLocale::setDefault(locale);
        Module1::Globals g;
        HistoryStore::Store store{g, jet::Engine::instance()};
        g.UseCSV = 1;
        constexpr int Samples = 5;
        // Factors with up to seven significant digits, plus 1000 and 0.0001, which some locales
        // format with grouping or many decimals.
        const float factors[Samples] = {0.5f, 1.0f, 0.4997501f, 1000.0f, 0.0001f};
        // Two of the stamps fall at midnight, which the store writes as a date alone.
        const QDateTime stamps[Samples] = {Base, Base.addSecs(2), QDateTime(QDate(2026, 12, 16), QTime(0, 0)),
                                           QDateTime(QDate(2026, 12, 16), QTime(0, 0, 2)),
                                           QDateTime(QDate(2026, 12, 16), QTime(12, 0, 59))};
        // The buffers are 1-based: column 0 is unused, hence Samples + 1. Rows 1 to 3 of SaveArray
        // hold Down, Up and Ping.
        g.SaveArray.redim(4, Samples + 1, false);
        g.SaveDateArray.assign(Samples + 1, QDateTime());
        g.SavePerSecondArray.assign(Samples + 1, 0.0f);
        for (int n = 1; n <= Samples; ++n) {
            g.SaveDateArray[n] = stamps[n - 1];
            g.SavePerSecondArray[n] = factors[n - 1];
            g.SaveArray.at(1, n) = 100 * n;
            g.SaveArray.at(2, n) = -n;
            g.SaveArray.at(3, n) = n;
        }
        // Starts from no text file, so the flush writes the header and exactly these five lines.
        QFile::remove(winpath::toHost(HistoryStore::TextPath()));
        std::int32_t count = Samples;
        // The store sets count back to zero once it has taken the samples.
        store.SaveToDatabase(count);
        ASSERT_EQ(count, 0);

        // The window covers Base to one day later; the last stamp, 12:00:59 on 12/16, lies inside
        // it.
        const auto result =
            SavedPeriod::ReadTextPeriod(HistoryStore::TextPath(), Base.addSecs(-1), Base.addDays(1), -1, locale);
        // Restored before any ASSERT can return early, so a failure does not leave this locale as
        // the default for later tests.
        QLocale::setDefault(QLocale::system());
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        EXPECT_EQ(result.skipped, 0);
        ASSERT_EQ(result.rows.size(), std::size_t{Samples});
        for (int n = 1; n <= Samples; ++n) {
            const jet::BackupRow &row = result.rows[static_cast<std::size_t>(n - 1)];
            EXPECT_EQ(row.DateTime, stamps[n - 1]);
            EXPECT_EQ(row.SamplesPerSecond, factors[n - 1]);
            EXPECT_EQ(row.Down, 100 * n);
            EXPECT_EQ(row.Up, -n);
            EXPECT_EQ(row.Ping, n);
        }
    }
}

TEST(SavedPeriodText, AFileThatCannotBeReadGivesAnErrorNamingIt)
{
    // A folder with a .csv name exists but cannot be read as a file.
    QDir().mkpath(hostPath("Folder.csv"));
    for (const QString &path : {winPath("Missing.csv"), winPath("Folder.csv")}) {
        const auto result = SavedPeriod::ReadTextPeriod(path, Base, Base.addDays(1), -1, UnitedStates);
        EXPECT_FALSE(result.ok());
        // The error must begin with the path exactly as the caller gave it.
        EXPECT_TRUE(result.error.startsWith("The saved data could not be read from " + path + ": "))
            << result.error.toStdString();
        EXPECT_TRUE(result.rows.empty());
    }
    // An invalid QDateTime as the start bound makes the read fail even though the file is fine.
    const auto invalid = SavedPeriod::ReadTextPeriod(writeText("V.csv", Header), QDateTime(), Base, -1, UnitedStates);
    EXPECT_FALSE(invalid.ok());
}

class SavedPeriodDatabase : public ::testing::Test {
protected:
    // Row i is stamped Base + 2i seconds, with Down i, Up 2i and Ping i % 7. Passing 0 as the ID
    // lets the engine number the rows; the first test shows the numbering starts at 1.
    void SetUp() override
    {
        auto db = engine.createDatabase(winPath("Vantrel.mdb"));
        std::vector<jet::BackupRow> rows;
        for (int i = 0; i < 200; ++i)
            rows.push_back(jet::BackupRow{0, Base.addSecs(2 * i), 0.5f, i, 2 * i, i % 7});
        db->appendRows(rows);
    }

    SavedPeriod::Result read(const QString &name)
    {
        // The window opens at Base and ends 9 s later, both exclusive, so stamps 2, 4, 6 and 8 s
        // match: Down 1 to 4.
        return SavedPeriod::ReadDatabasePeriod(engine, winPath(name), Base, Base.addSecs(9));
    }

    // Rows are written and read back through SQLite rather than through the process-wide engine
    // instance.
    jet::SqliteEngine engine;
};

TEST_F(SavedPeriodDatabase, ReadsThePeriodThroughTheEngineGiven)
{
    const auto result = read("Vantrel.mdb");
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(downs(result), (std::vector<int>{1, 2, 3, 4}));
    // Down 1 is the second row written, so the engine gave it ID 2, and Up is 2 × 1.
    EXPECT_EQ(result.rows.front().ID, 2);
    EXPECT_EQ(result.rows.front().Up, 2);

    // An engine that cannot open databases must produce an error result, not an exception or rows.
    jet::UnavailableEngine missingEngine;
    const auto none = SavedPeriod::ReadDatabasePeriod(missingEngine, winPath("Vantrel.mdb"), Base, Base.addSecs(9));
    EXPECT_FALSE(none.ok());
    EXPECT_TRUE(none.rows.empty());
}

TEST_F(SavedPeriodDatabase, MissingForeignAndDamagedFilesGiveAnError)
{
    // 4096 bytes that do not form a database.
    testsupport::writeFile(hostPath("Foreign.mdb"), QByteArray(4096, 'x'));
    // A database cut in half, as a full disk or a copy that stopped leaves it.
    QFile whole(hostPath("Vantrel.mdb"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // The first half of the fixture's database: a valid header followed by missing pages.
    testsupport::writeFile(hostPath("Cut.mdb"), whole.read(whole.size() / 2));

    for (const char *name : {"Missing.mdb", "Foreign.mdb", "Cut.mdb"}) {
        const auto result = read(name);
        EXPECT_FALSE(result.ok()) << name;
        EXPECT_TRUE(result.error.startsWith("The saved data could not be read from " + winPath(name) + ": "))
            << result.error.toStdString();
        EXPECT_TRUE(result.rows.empty()) << name;
    }
    // Reading must not create the missing database as a side effect.
    EXPECT_FALSE(QFile::exists(hostPath("Missing.mdb")));
}

TEST_F(SavedPeriodDatabase, ALockedDatabaseGivesAnError)
{
    sqlite3 *holder = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(hostPath("Vantrel.mdb")).constData(), &holder), SQLITE_OK);
    // A second connection holds an exclusive transaction, so the reader cannot get even a shared
    // lock.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto locked = read("Vantrel.mdb");
    // The lock is released only after the failing read has finished.
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_FALSE(locked.ok());
    EXPECT_TRUE(locked.error.contains("locked")) << locked.error.toStdString();
    // Once the lock is gone the same path reads again, so the failure leaves nothing behind.
    EXPECT_TRUE(read("Vantrel.mdb").ok());
}

} // namespace
