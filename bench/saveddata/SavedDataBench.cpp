// One day of samples at the default period (2000 ms, 43 200 rows) read back
// into the saved-data view's table (GetSavedData: the date check, the period
// read, the statistic of every row), from the database and from the text
// file, beside a bare SELECT of the same rows through the sqlite3 C API.
// A page of 32000 samples lets the whole day in; the default page of 500
// stops at the last page a scroll bar can reach (33 268 rows).
#include "bench/support/BenchSupport.h"
#include "monitor/core/HistoryStore.h"
#include "monitor/core/Module1.h"
#include "platform/jet/Engine.h"
#include "platform/runtime/App.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int PeriodSeconds = 2;
// 24 * 3600 / 2 gives 43 200 samples in one day.
constexpr int SamplesPerDay = 24 * 3600 / PeriodSeconds;
const QDate Day(2026, 12, 15);

QString program() { return benchsupport::folder() + QStringLiteral("/saved"); }

// Sample i falls i * 2 s after midnight. Sample 43199 is at 23:59:58, with Down 1000 + 499 = 1499,
// Up 100 + 89 = 189 and Ping 39; every row has a rate of 0.5.
jet::BackupRow sample(int i)
{
    return jet::BackupRow{
        0, QDateTime(Day, QTime(0, 0)).addSecs(qint64(i) * PeriodSeconds), 0.5f, 1000 + i % 700, 100 + i % 90, i % 40};
}

[[maybe_unused]] const bool fixtures = benchsupport::addSetup([] {
    QDir().mkpath(program());
    vb::App::setHostExecutable(program() + "/Vantrel");
    // A United States English locale makes month/day order hold both for the text file's stamps
    // and for the date strings that readBack passes to GetSavedData.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    std::vector<jet::BackupRow> rows;
    for (int i = 0; i < SamplesPerDay; ++i)
        rows.push_back(sample(i));
    jet::Engine::instance().createDatabase(HistoryStore::DatabasePath())->appendRows(rows);
    QFile file(program() + "/Vantrel.csv");
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("#Date and Time, Sample Multiplier, Download, Upload, Ping\r\n");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // Row 0 is written as "12/15/2026 12:00:00 AM,0.5,1000,100,0" and ends with CR LF, like the
    // header line.
    for (const jet::BackupRow &row : rows)
        file.write(us.toString(row.DateTime, "M/d/yyyy h:mm:ss AP").toLatin1() + ",0.5," +
                   QByteArray::number(row.Down) + ',' + QByteArray::number(row.Up) + ',' +
                   QByteArray::number(row.Ping) + "\r\n");
});

void readBack(benchmark::State &state, std::int16_t UseCSV)
{
    Module1::Globals g;
    g.UseCSV = UseCSV;
    HistoryStore::Store store(g, jet::Engine::instance());
    const std::int32_t perPage = std::int32_t(state.range(0));
    std::int32_t rows = 0;
    for (auto _ : state) {
        std::int16_t display = 1; // averaging: the statistic that reads a window per row
        std::int16_t sample = 10;
        // A new table is built each iteration, so rows from earlier reads do not pile up and each
        // read fills an empty table.
        SampleTable table;
        // The bounds lie one second before and one second after the day, so all 43 200 samples
        // fall inside them.
        const auto r =
            store.GetSavedData("12/14/2026 11:59:59 PM", "12/16/2026 12:00:00 AM", display, sample, perPage, table);
        rows = r.rows;
        benchmark::DoNotOptimize(table.columns());
    }
    // With perPage 500, the expected count is 500 + MaxScroll, the 33 268 rows named above. With
    // 32000 the sum passes 43 200, so the whole day is expected.
    const std::int32_t expected = std::min(SamplesPerDay, perPage + HistoryStore::MaxScroll);
    if (rows != expected)
        state.SkipWithError("the day did not read back");
    // Items are the rows read, so the reported rate is rows per second.
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_GetSavedDataDatabase(benchmark::State &state) { readBack(state, 0); }
void BM_GetSavedDataText(benchmark::State &state) { readBack(state, 1); }

void BM_PlainSqlite(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(program() + "/Vantrel.mdb");
    std::size_t rows = 0;
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_stmt *stmt = nullptr;
        // The database is opened read-only and the statement prepared anew each iteration, so
        // connection and prepare costs are counted as GetSavedData's would be.
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db,
                               "SELECT Down, Up, Ping FROM Backup WHERE DateTime > ?1 AND DateTime < ?2 "
                               "ORDER BY DateTime, ID",
                               -1, &stmt, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            sqlite3_close(db);
            return;
        }
        // The bounds are compared as text with the DateTime column. SQLITE_STATIC is allowed
        // because the literals outlive the statement.
        sqlite3_bind_text(stmt, 1, "2026-12-14T23:59:59", -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, "2026-12-16T00:00:00", -1, SQLITE_STATIC);
        std::vector<std::int32_t> values;
        // Three integers are kept per row, in the order Down, Up, Ping, so the row count is the
        // vector's size divided by 3.
        while (sqlite3_step(stmt) == SQLITE_ROW)
            for (int c = 0; c < 3; ++c)
                values.push_back(sqlite3_column_int(stmt, c));
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        rows = values.size() / 3;
        benchmark::DoNotOptimize(values.data());
    }
    if (rows != SamplesPerDay)
        state.SkipWithError("the day did not read back whole");
    state.SetItemsProcessed(state.iterations() * SamplesPerDay);
}

// The same two page sizes run for both sources, so the database and text timings can be compared,
// with the bare SELECT as the floor.
BENCHMARK(BM_PlainSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetSavedDataDatabase)->ArgName("perPage")->Arg(500)->Arg(32000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetSavedDataText)->ArgName("perPage")->Arg(500)->Arg(32000)->Unit(benchmark::kMillisecond);

} // namespace
