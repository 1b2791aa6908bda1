// Reading back one day of samples at the default period (2000 ms, 43 200
// rows) for the saved-data view: through the engine's period select, through
// the text-file reader, and, for comparison, as a bare SELECT of the same
// rows through the sqlite3 C API. The store holds the day alone (days = 1)
// or the day in the middle of a month of history (days = 31), as it does
// with the default purge of 30 days.
// And a week of a long history (10 million rows) beside the same week of a
// month at the default period (1.38 million rows) and beside a bare SELECT
// of the same rows served by the same index.
#include "bench/support/BenchSupport.h"
#include "bench/support/HistoryFixture.h"
#include "monitor/core/SavedPeriod.h"
#include "platform/files/Paths.h"
#include "platform/jet/Engine.h"

#include <QFile>
#include <QLocale>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>
#include <map>

namespace {

constexpr int PeriodSeconds = 2;
constexpr int SamplesPerDay = 24 * 3600 / PeriodSeconds;

const QLocale UnitedStates(QLocale::English, QLocale::UnitedStates);

// The day read back, and the first day of the store.
QDate readDay() { return QDate(2026, 12, 15); }
QDate firstDay(int days) { return readDay().addDays(-(days / 2)); }

// One day before the day read and the start of the next: the period's bounds are exclusive.
QDateTime after() { return QDateTime(readDay(), QTime(0, 0)).addSecs(-1); }
QDateTime before() { return QDateTime(readDay().addDays(1), QTime(0, 0)); }

jet::BackupRow sample(const QDate &day, int i)
{
    return jet::BackupRow{0,
                          QDateTime(day, QTime(0, 0)).addSecs(static_cast<qint64>(i) * PeriodSeconds),
                          0.5f,
                          1000 + i % 700,
                          100 + i % 90,
                          i % 40};
}

QString databaseFixture(int days)
{
    static std::map<int, QString> made;
    if (made.count(days))
        return made[days];
    const QString path = winpath::fromHost(benchsupport::folder() + QStringLiteral("/days%1.mdb").arg(days));
    auto db = jet::Engine::instance().createDatabase(path);
    std::vector<jet::BackupRow> rows(SamplesPerDay);
    for (int day = 0; day < days; ++day) {
        for (int i = 0; i < SamplesPerDay; ++i)
            rows[static_cast<std::size_t>(i)] = sample(firstDay(days).addDays(day), i);
        db->appendRows(rows);
    }
    return made[days] = path;
}

// The same history as the monitor writes it in a United States English locale.
QString textFixture(int days)
{
    static std::map<int, QString> made;
    if (made.count(days))
        return made[days];
    const QString host = benchsupport::folder() + QStringLiteral("/days%1.csv").arg(days);
    QFile file(host);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("#Date and Time, Sample Multiplier, Download, Upload, Ping\r\n");
    std::vector<QByteArray> times;
    for (int i = 0; i < SamplesPerDay; ++i)
        times.push_back(' ' + UnitedStates.toString(QTime(0, 0).addSecs(i * PeriodSeconds), "h:mm:ss AP").toLatin1());
    times[0].clear();
    for (int day = 0; day < days; ++day) {
        const QByteArray date = UnitedStates.toString(firstDay(days).addDays(day), "M/d/yyyy").toLatin1();
        QByteArray block;
        for (int i = 0; i < SamplesPerDay; ++i) {
            const jet::BackupRow row = sample(firstDay(days), i);
            block += date + times[static_cast<std::size_t>(i)] + ",0.5," + QByteArray::number(row.Down) + ',' +
                     QByteArray::number(row.Up) + ',' + QByteArray::number(row.Ping) + "\r\n";
        }
        file.write(block);
    }
    return made[days] = winpath::fromHost(host);
}

void report(benchmark::State &state, std::size_t rows)
{
    if (rows != SamplesPerDay)
        state.SkipWithError("the day did not read back whole");
    state.SetItemsProcessed(state.iterations() * SamplesPerDay);
}

void BM_DatabasePeriod(benchmark::State &state)
{
    const QString path = databaseFixture(static_cast<int>(state.range(0)));
    std::size_t rows = 0;
    for (auto _ : state) {
        const SavedPeriod::Result result =
            SavedPeriod::ReadDatabasePeriod(jet::Engine::instance(), path, after(), before());
        rows = result.rows.size();
        benchmark::DoNotOptimize(result.rows.data());
    }
    report(state, rows);
}

void BM_TextPeriod(benchmark::State &state)
{
    const QString path = textFixture(static_cast<int>(state.range(0)));
    std::size_t rows = 0;
    for (auto _ : state) {
        const SavedPeriod::Result result = SavedPeriod::ReadTextPeriod(path, after(), before(), -1, UnitedStates);
        rows = result.rows.size();
        benchmark::DoNotOptimize(result.rows.data());
    }
    report(state, rows);
}

// The floor: the same rows in the same order as plain values, the time
// stamp kept as the stored text.
struct PlainRow {
    char DateTime[20];
    double SamplesPerSecond;
    int Down, Up, Ping;
};

// Runs one period's SELECT through the bare C API: ?1 and ?2 the period's
// ends as stamps, ?3 (when limit is not negative) the most rows; the stamp,
// the rate and the three values are read from column first on. False (and
// the run skipped) when the file or the statement cannot be opened.
bool plainSelect(benchmark::State &state, const QByteArray &path, const char *sql, const QByteArray &from,
                 const QByteArray &to, std::int64_t limit, int first, std::size_t &rows)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return false;
    }
    sqlite3_bind_text(stmt, 1, from.constData(), static_cast<int>(from.size()), SQLITE_STATIC);
    sqlite3_bind_text(stmt, 2, to.constData(), static_cast<int>(to.size()), SQLITE_STATIC);
    if (limit >= 0)
        sqlite3_bind_int64(stmt, 3, limit);
    std::vector<PlainRow> result;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        PlainRow row{};
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, first));
        if (text)
            std::strncpy(row.DateTime, text, sizeof row.DateTime - 1);
        row.SamplesPerSecond = sqlite3_column_double(stmt, first + 1);
        row.Down = sqlite3_column_int(stmt, first + 2);
        row.Up = sqlite3_column_int(stmt, first + 3);
        row.Ping = sqlite3_column_int(stmt, first + 4);
        result.push_back(row);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    rows = result.size();
    benchmark::DoNotOptimize(result.data());
    return true;
}

void BM_PlainSqlite(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(winpath::toHost(databaseFixture(static_cast<int>(state.range(0)))));
    const QByteArray from = after().toString("yyyy-MM-dd'T'HH:mm:ss").toLatin1();
    const QByteArray to = before().toString("yyyy-MM-dd'T'HH:mm:ss").toLatin1();
    std::size_t rows = 0;
    for (auto _ : state) {
        if (!plainSelect(state, path,
                         "SELECT DateTime, SamplesPerSecond, Down, Up, Ping FROM Backup "
                         "WHERE DateTime > ?1 AND DateTime < ?2 ORDER BY DateTime, ID",
                         from, to, -1, 0, rows))
            return;
    }
    report(state, rows);
}

// A week, as the saved-data view reads it with its default page of 500
// samples: the first rows that its pages reach.
constexpr std::int64_t WeekLimit = 500 + 32767 + 1;
QDateTime weekStart() { return QDateTime(QDate::currentDate().addDays(-20), QTime(0, 0)); }
QDateTime weekEnd() { return weekStart().addDays(7); }

benchsupport::History weekHistory(benchmark::State &state)
{
    const bool earlier = state.range(1) != 0;
    return state.range(0) != 0 ? benchsupport::largeHistory(earlier) : benchsupport::monthHistory(earlier);
}

void reportWeek(benchmark::State &state, const benchsupport::History &history, std::size_t rows)
{
    if (static_cast<std::int64_t>(rows) != WeekLimit)
        state.SkipWithError(("read " + std::to_string(rows) + " rows").c_str());
    state.counters["history"] = static_cast<double>(history.rows);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows));
}

void BM_WeekPeriod(benchmark::State &state)
{
    const benchsupport::History history = weekHistory(state);
    const QString file = benchsupport::historyFile(history);
    const QString path = winpath::fromHost(file);
    std::size_t rows = 0;
    for (auto _ : state) {
        const SavedPeriod::Result result =
            SavedPeriod::ReadDatabasePeriod(jet::Engine::instance(), path, weekStart(), weekEnd(), WeekLimit);
        rows = result.rows.size();
        benchmark::DoNotOptimize(result.rows.data());
    }
    reportWeek(state, history, rows);
}

// The floor: the same statement through the bare C API, its values kept as
// they come (the time stamp as its text).
void BM_WeekPlainIndexed(benchmark::State &state)
{
    const benchsupport::History history = weekHistory(state);
    const QByteArray path = QFile::encodeName(benchsupport::historyFile(history));
    const QByteArray from = weekStart().toString("yyyy-MM-dd'T'HH:mm:ss").toLatin1();
    const QByteArray to = weekEnd().toString("yyyy-MM-dd'T'HH:mm:ss").toLatin1();
    std::size_t rows = 0;
    for (auto _ : state) {
        if (!plainSelect(state, path,
                         "SELECT ID, DateTime, SamplesPerSecond, Down, Up, Ping FROM Backup "
                         "WHERE replace(DateTime, ' ', 'T') > ?1 AND replace(DateTime, ' ', 'T') < ?2 "
                         "ORDER BY replace(DateTime, ' ', 'T'), ID LIMIT ?3",
                         from, to, WeekLimit, 1, rows))
            return;
    }
    reportWeek(state, history, rows);
}

BENCHMARK(BM_PlainSqlite)->ArgName("days")->Arg(1)->Arg(31)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekPeriod)->ArgNames({"large", "earlier"})->Args({0, 0})->Args({1, 0})->Unit(benchmark::kMillisecond);
// What a week cost before the index: the whole history scanned and sorted.
BENCHMARK(BM_WeekPeriod)->ArgNames({"large", "earlier"})->Args({1, 1})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekPlainIndexed)
    ->ArgNames({"large", "earlier"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DatabasePeriod)->ArgName("days")->Arg(1)->Arg(31)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextPeriod)->ArgName("days")->Arg(1)->Arg(31)->Unit(benchmark::kMillisecond);

} // namespace
