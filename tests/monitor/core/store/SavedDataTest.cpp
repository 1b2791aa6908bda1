#include "monitor/core/HistoryStore.h"
#include "monitor/core/Module1.h"
#include "platform/jet/Engine.h"
#include "platform/runtime/App.h"
#include "tests/support/CurrentEngine.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

namespace {

const QDateTime FirstStamp(QDate(2026, 12, 15), QTime(14, 5, 0));

// A history of known rows in either store, read back through the view's texts.
class SavedDataTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        programDir = testsupport::tempDir() + "/Program Files/Vantrel";
        QDir().mkpath(programDir);
        vb::App::setHostExecutable(programDir + "/Vantrel");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        g.UseCSV = std::int16_t(GetParam());
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::system());
        jet::Engine::setInstance(nullptr);
    }

    // Stores `samples` rows 2 s apart from FirstStamp: Down 100 + n, Up 2 n, Ping n (n from 1).
    void history(int samples)
    {
        g.SaveArray.redim(4, samples + 1, false);
        g.SaveDateArray.assign(samples + 1, QDateTime());
        g.SavePerSecondArray.assign(samples + 1, 0.5f);
        for (int n = 1; n <= samples; ++n) {
            g.SaveDateArray[n] = FirstStamp.addSecs(2 * (n - 1));
            g.SaveArray.at(1, n) = 100 + n;
            g.SaveArray.at(2, n) = 2 * n;
            g.SaveArray.at(3, n) = n;
        }
        std::int32_t count = samples;
        store.SaveToDatabase(count);
        ASSERT_EQ(0, count);
    }

    HistoryStore::SavedData read(const QString &start, const QString &end, std::int32_t perPage)
    {
        return store.GetSavedData(start, end, display, sample, perPage, table);
    }

    QString programDir;
    Module1::Globals g;
    testsupport::CurrentEngine engine;
    HistoryStore::Store store{g, engine};
    std::int16_t display = 3; // the samples themselves
    std::int16_t sample = 10;
    SampleTable table;
};

using Outcome = HistoryStore::SavedData::Outcome;

TEST_P(SavedDataTest, APeriodFillsTheTableWithItsRowsAndThePagingFollowsThePageLength)
{
    history(10);
    // Samples 2 to 6 lie strictly inside (the bounds are exclusive: sample 1 is at 2:05:00 PM).
    struct Case {
        std::int32_t perPage, length, scrollMax;
        bool scrolls;
    } cases[] = {{500, 5, 0, false}, {5, 5, 0, true}, {2, 2, 3, true}};
    for (const Case &c : cases) {
        table = SampleTable();
        const auto r = read("12/15/2026 02:05:00 PM", "12/15/2026 02:05:12 PM", c.perPage);
        ASSERT_EQ(Outcome::Read, r.outcome) << r.message.toStdString();
        EXPECT_EQ(5, r.rows);
        EXPECT_EQ(c.length, r.length) << c.perPage;
        EXPECT_EQ(c.scrollMax, r.scrollMax) << c.perPage;
        EXPECT_EQ(c.scrolls, r.scrollEnabled) << c.perPage;
        ASSERT_EQ(5, table.rows());
        ASSERT_EQ(6, table.columns());
        // Column 0 has no statistic; the last column stays 0, as do rows 3 and 4.
        for (int p = 1; p < 5; ++p) {
            EXPECT_EQ(100 + 2 + p, table.at(0, p)) << p;
            EXPECT_EQ(2 * (2 + p), table.at(1, p)) << p;
            EXPECT_EQ(2 + p, table.at(2, p)) << p;
            EXPECT_EQ(0, table.at(3, p));
        }
        for (int s = 0; s < 5; ++s) {
            EXPECT_EQ(0, table.at(s, 0));
            EXPECT_EQ(0, table.at(s, 5));
        }
    }
}

TEST_P(SavedDataTest, TheStatisticAndItsWindowComeFromTheView)
{
    history(10);
    display = 0; // peak over a window longer than the period: lowered to the rows read
    sample = 100;
    const auto r = read("12/15/2026 2:04:00 PM", "12/15/2026 2:06:00 PM", 500);
    ASSERT_EQ(Outcome::Read, r.outcome);
    EXPECT_EQ(10, r.rows);
    EXPECT_EQ(10, sample);
    EXPECT_EQ(110, table.at(0, 9));
}

TEST_P(SavedDataTest, AnEmptyPeriodOrNoPageLengthKeepsTheTable)
{
    history(3);
    table.redim(5, 4, false);
    table.at(0, 1) = 77;
    for (const std::int32_t perPage : {500, 0, -1}) {
        const auto r =
            read(perPage > 0 ? "12/16/2026 1:00:00 AM" : "12/15/2026 1:00:00 AM", "12/16/2026 2:00:00 AM", perPage);
        EXPECT_EQ(Outcome::Read, r.outcome);
        EXPECT_EQ(0, r.rows);
        EXPECT_EQ(77, table.at(0, 1));
    }
}

TEST_P(SavedDataTest, ThePeriodMustBeTwoDateTimesInOrder)
{
    history(3);
    table.redim(5, 2, false);
    const char *cases[][2] = {
        {"12/15/2026 02:05:00 PM", "12/15/2026 02:05:00 PM"}, // equal
        {"12/15/2026 02:05:01 PM", "12/15/2026 02:05:00 PM"}, // end before start
        {"12/15/2026 12:00:00 PM", "12/15/2026 11:00:00 AM"}, // noon is after eleven in the morning
        {"13/45/2026 01:00:00 AM", "12/16/2026 01:00:00 AM"}, // no such date
        {"12/15/2026 13:00:00 AM", "12/16/2026 01:00:00 AM"}, // no such hour on the 12-hour clock
        {"12/15/2026 01:60:00 AM", "12/16/2026 01:00:00 AM"},
        {"12/15/2026 01:00:00 XM", "12/16/2026 01:00:00 AM"},
        {"12/15/2026 01:00:00 AM", "12/16/2026 01:00:00 AM#; DELETE FROM Backup"},
        {"", "12/16/2026 01:00:00 AM"},
    };
    for (const auto &c : cases) {
        const auto r = read(c[0], c[1], 500);
        EXPECT_EQ(Outcome::BadDates, r.outcome) << c[0] << " / " << c[1];
        EXPECT_EQ("Start saved data must be a valid date and time, before End saved data", r.message);
        EXPECT_EQ("Date and Time Error", r.title);
        EXPECT_EQ(2, table.columns());
    }
    // The rows are all still there.
    const auto r = read("12/15/2026 12:00:00 AM", "12/16/2026 12:00:00 AM", 500);
    EXPECT_EQ(3, r.rows);
}

TEST_P(SavedDataTest, AMissingStoreIsCreatedAndNothingIsRead)
{
    const auto r = read("12/15/2026 12:00:00 AM", "12/16/2026 12:00:00 AM", 500);
    EXPECT_EQ(Outcome::Created, r.outcome);
    EXPECT_TRUE(QFile::exists(programDir + (g.UseCSV ? "/Vantrel.csv" : "/Vantrel.mdb")));
    EXPECT_EQ(0, table.columns());
}

TEST_P(SavedDataTest, AnUnreadableStoreIsReportedAndTheTableKept)
{
    const QString file = programDir + (g.UseCSV ? "/Vantrel.csv" : "/Vantrel.mdb");
    struct Case {
        const char *name;
        std::function<void()> make;
    };
    const Case cases[] = {
        // Rights stop the reading of the text file only without root.
        {"not readable",
         [&] {
             testsupport::writeFile(file, "not a history");
             if (g.UseCSV)
                 QFile::setPermissions(file, QFileDevice::WriteOwner);
         }},
        // These stop root as well.
        {"a folder in its place", [&] { QDir().mkpath(file + "/inside"); }},
        {"a folder through a link",
         [&] {
             QDir().mkpath(programDir + "/elsewhere");
             QFile::link(programDir + "/elsewhere", file);
         }},
    };
    for (const Case &c : cases) {
        c.make();
        table.redim(5, 2, false);
        const auto r = read("12/15/2026 12:00:00 AM", "12/16/2026 12:00:00 AM", 500);
        const bool readsAnyFile = g.UseCSV && QFileInfo(file).isFile() && QFile(file).open(QIODevice::ReadOnly);
        if (!readsAnyFile) {
            EXPECT_EQ(Outcome::Failed, r.outcome) << c.name;
            EXPECT_TRUE(r.message.startsWith("The saved data could not be read from ")) << r.message.toStdString();
            EXPECT_EQ(2, table.columns()) << c.name;
        }
        QFile::remove(file);
        QDir(file).removeRecursively();
    }
}

// Rows another program or damage left in the store: values beyond 32 bits,
// far below, text. They are left out and counted; the rest of the period is
// shown and every statistic (an average over rows that wrapped to 32 bits
// would overflow) is computed from the readable rows.
TEST_P(SavedDataTest, ValuesBeyond32BitsAreLeftOutAndCounted)
{
    history(6); // 2:05:00 PM to 2:05:10 PM, Up 2 n
    const char *bad[][3] = {
        {"4294967346", "0", "0"},     // 2^32 + 50: would read as 50
        {"1000000000000", "0", "0"},  // 10^12: would read as a negative number
        {"6442450943", "7", "0"},     // would read as the largest 32-bit number
        {"5", "-1000000000000", "0"}, // far below
        {"5", "6", "abc"},            // no number
    };
    // Between the samples, one second after each of the first five.
    const QString host = programDir + (g.UseCSV ? "/Vantrel.csv" : "/Vantrel.mdb");
    for (int i = 0; i < static_cast<int>(std::size(bad)); ++i) {
        const QDateTime when = FirstStamp.addSecs(2 * i + 1);
        if (g.UseCSV) {
            QFile f(host);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write(QLocale().toString(when, "M/d/yyyy h:mm:ss AP").toLatin1() + ",0.5," + bad[i][0] + ',' + bad[i][1] +
                    ',' + bad[i][2] + "\r\n");
        } else {
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(host).constData(), &db), SQLITE_OK);
            const QByteArray sql = "INSERT INTO Backup (DateTime, SamplesPerSecond, Down, Up, Ping) VALUES ('" +
                                   when.toString("yyyy-MM-ddTHH:mm:ss").toLatin1() + "', 0.5, " + bad[i][0] + ", " +
                                   bad[i][1] + ", '" + bad[i][2] + "')";
            EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sql.constData();
            sqlite3_close(db);
        }
    }

    display = 1; // the average of each sample and the one before
    sample = 2;
    const auto r = read("12/15/2026 2:04:59 PM", "12/15/2026 2:05:11 PM", 500);
    ASSERT_EQ(Outcome::Read, r.outcome) << r.message.toStdString();
    EXPECT_EQ(6, r.rows);
    EXPECT_EQ(5, r.skipped);
    EXPECT_EQ("5 saved samples could not be read (damaged entries or values out of range) and were left out.",
              r.message);
    ASSERT_EQ(7, table.columns());
    // Column p holds the sample 2:05:(2 p) PM; a window reaching before column 1 counts 0 there.
    std::vector<int> uploads;
    for (int p = 0; p < 6; ++p)
        uploads.push_back(table.at(1, p));
    EXPECT_EQ(uploads, (std::vector<int>{0, 2, 5, 7, 9, 11}));

    // One such row alone.
    const auto one = read("12/15/2026 2:05:00 PM", "12/15/2026 2:05:02 PM", 500);
    EXPECT_EQ(Outcome::Read, one.outcome);
    EXPECT_EQ(0, one.rows);
    EXPECT_EQ("1 saved sample could not be read (a damaged entry or a value out of range) and was left out.",
              one.message);
}

INSTANTIATE_TEST_SUITE_P(BothStores, SavedDataTest, ::testing::Values(0, 1),
                         [](const auto &info) { return info.param ? "Text" : "Database"; });

// More rows than a scroll bar can reach: the period is cut after the last
// page that can be scrolled to.
TEST(SavedDataCap, TheScrollRangeIsHeldAt32767)
{
    const QString programDir = testsupport::tempDir() + "/Program Files/Vantrel";
    QDir().mkpath(programDir);
    vb::App::setHostExecutable(programDir + "/Vantrel");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Module1::Globals g;
    testsupport::CurrentEngine engine;
    HistoryStore::Store store{g, engine};
    const int samples = 32767 + 500 + 40;
    g.SaveArray.redim(4, samples + 1, false);
    g.SaveDateArray.assign(samples + 1, QDateTime());
    g.SavePerSecondArray.assign(samples + 1, 1.0f);
    for (int n = 1; n <= samples; ++n) {
        g.SaveDateArray[n] = FirstStamp.addSecs(n);
        g.SaveArray.at(1, n) = n;
    }
    std::int32_t count = samples;
    store.SaveToDatabase(count);
    ASSERT_EQ(0, count);
    std::int16_t display = 3;
    std::int16_t sample = 10;
    SampleTable table;
    const auto r = store.GetSavedData("12/15/2026 2:00:00 PM", "12/17/2026 2:00:00 PM", display, sample, 500, table);
    QLocale::setDefault(QLocale::system());
    ASSERT_EQ(Outcome::Read, r.outcome);
    EXPECT_EQ(500 + 32767, r.rows);
    EXPECT_EQ(32767, r.scrollMax);
    EXPECT_EQ(500, r.length);
    ASSERT_EQ(500 + 32767 + 1, table.columns());
    // Every column up to the last is a row of the period.
    EXPECT_EQ(500 + 32767 + 1, table.at(0, 500 + 32767));
}

} // namespace
