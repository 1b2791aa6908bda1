// Costs of the history store: one flush of a full buffer, and the start-up
// purge of a month of history at the default period (2000 ms), in the
// database and in the text file; and the purge of a long history (10 million
// rows) beside one DELETE of the same rows by SQLite itself.
#include "bench/support/BenchSupport.h"
#include "bench/support/HistoryFixture.h"
#include "monitor/core/HistoryStore.h"
#include "monitor/core/Module1.h"
#include "platform/files/Paths.h"
#include "platform/jet/Engine.h"
#include "platform/runtime/App.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

namespace {

constexpr int BufferSamples = 500;
constexpr int HistoryDays = 31; // a month, plus the day the purge removes
constexpr int PeriodSeconds = 2;
constexpr int SamplesPerDay = 24 * 3600 / PeriodSeconds;

QString host(const QString &windowsPath) { return winpath::toHost(windowsPath); }

void fillBuffer(Module1::Globals &g)
{
    g.SaveArray.redim(4, BufferSamples + 1, false);
    g.SaveDateArray.assign(BufferSamples + 1, QDateTime());
    g.SavePerSecondArray.assign(BufferSamples + 1, 0.0f);
    const QDateTime start = QDateTime::currentDateTime();
    for (int n = 1; n <= BufferSamples; ++n) {
        g.SaveDateArray[n] = start.addSecs(PeriodSeconds * n);
        g.SavePerSecondArray[n] = 0.4997501f;
        g.SaveArray.at(1, n) = 1000 + n;
        g.SaveArray.at(2, n) = 100 + n;
        g.SaveArray.at(3, n) = n % 40;
    }
}

QDateTime historyStart() { return QDateTime(QDate::currentDate().addDays(-HistoryDays), QTime(0, 0)); }

// The month of history as a database file, made once.
QString databaseFixture()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = benchsupport::folder() + "/fixture.mdb";
    auto db = jet::Engine::instance().createDatabase(winpath::fromHost(path));
    const QDateTime start = historyStart();
    std::vector<jet::BackupRow> rows;
    for (int day = 0; day <= HistoryDays; ++day) {
        rows.clear();
        for (int i = 0; i < SamplesPerDay; ++i) {
            jet::BackupRow row;
            row.DateTime = start.addSecs(static_cast<qint64>(day * SamplesPerDay + i) * PeriodSeconds);
            row.SamplesPerSecond = 0.5f;
            row.Down = 1000 + i % 700;
            row.Up = 100 + i % 90;
            row.Ping = i % 40;
            rows.push_back(row);
        }
        db->appendRows(rows);
    }
    return path;
}

// The same history as a text file in the user's format (en_US here).
QString textFixture()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = benchsupport::folder() + "/fixture.csv";
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("#Date and Time, Sample Multiplier, Download, Upload, Ping\r\n");
    const QLocale locale;
    std::vector<QByteArray> times;
    for (int i = 0; i < SamplesPerDay; ++i)
        times.push_back(' ' + locale.toString(QTime(0, 0).addSecs(i * PeriodSeconds), "h:mm:ss AP").toLatin1());
    times[0].clear();
    const QDate first = historyStart().date();
    for (int day = 0; day <= HistoryDays; ++day) {
        const QByteArray date = locale.toString(first.addDays(day), "M/d/yyyy").toLatin1();
        QByteArray block;
        for (int i = 0; i < SamplesPerDay; ++i)
            block += date + times[i] + ",0.5," + QByteArray::number(1000 + i % 700) + ',' +
                     QByteArray::number(100 + i % 90) + ',' + QByteArray::number(i % 40) + "\r\n";
        file.write(block);
    }
    return path;
}

void replaceWith(const QString &fixture, const QString &target)
{
    QFile::remove(target);
    QFile::copy(fixture, target);
}

void BM_Flush(benchmark::State &state)
{
    Module1::Globals g;
    HistoryStore::Store store{g, jet::Engine::instance()};
    g.UseCSV = static_cast<std::int16_t>(state.range(0));
    QFile::remove(host(HistoryStore::DatabasePath()));
    QFile::remove(host(HistoryStore::TextPath()));
    fillBuffer(g);
    for (auto _ : state) {
        std::int32_t count = BufferSamples;
        store.SaveToDatabase(count);
        if (count != 0)
            state.SkipWithError("the flush failed");
    }
    state.SetItemsProcessed(state.iterations() * BufferSamples);
}
BENCHMARK(BM_Flush)->ArgName("UseCSV")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Purge of a month of history; PurgeAfter 30 removes one day, 15 half of it.
void BM_Purge(benchmark::State &state)
{
    const bool text = state.range(0) != 0;
    Module1::Globals g;
    HistoryStore::Store store{g, jet::Engine::instance()};
    g.UseCSV = text ? 1 : 0;
    g.PurgeAfter = static_cast<std::int16_t>(state.range(1));
    const QString fixture = text ? textFixture() : databaseFixture();
    const QString target = host(text ? HistoryStore::TextPath() : HistoryStore::DatabasePath());
    for (auto _ : state) {
        state.PauseTiming();
        replaceWith(fixture, target);
        state.ResumeTiming();
        store.CleanDatabase();
    }
    state.counters["rows"] = static_cast<double>(HistoryDays + 1) * SamplesPerDay;
}
BENCHMARK(BM_Purge)
    ->ArgNames({"UseCSV", "PurgeAfter"})
    ->Args({0, 30})
    ->Args({0, 15})
    ->Args({1, 30})
    ->Args({1, 15})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The purge of the shared histories (benchsupport::largeHistory: 10 million
// rows, monthHistory: 1.38 million, two days of each due), from a file as it
// is today (with its index) or as an earlier version left it (the purge
// builds the index first). Each run purges a fresh copy.
benchsupport::History historyOf(benchmark::State &state)
{
    const bool earlier = state.range(1) != 0;
    return state.range(0) != 0 ? benchsupport::largeHistory(earlier) : benchsupport::monthHistory(earlier);
}

void reportHistory(benchmark::State &state, const benchsupport::History &history, std::int64_t deleted)
{
    if (deleted != benchsupport::rowsDue(history))
        state.SkipWithError(("deleted " + std::to_string(deleted) + " rows, not the rows due").c_str());
    state.counters["rows"] = static_cast<double>(history.rows);
    state.counters["due"] = static_cast<double>(benchsupport::rowsDue(history));
}

void BM_PurgeHistory(benchmark::State &state)
{
    const benchsupport::History history = historyOf(state);
    const QString fixture = benchsupport::historyFile(history);
    Module1::Globals g;
    g.PurgeAfter = benchsupport::HistoryPurgeAfter;
    HistoryStore::Store store{g, jet::Engine::instance()};
    const QString target = host(HistoryStore::DatabasePath());
    std::int64_t deleted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (fixture.isEmpty() || !benchsupport::copyFileSynced(fixture, target)) {
            state.SkipWithError("no history file");
            return;
        }
        state.ResumeTiming();
        store.CleanDatabase();
        state.PauseTiming();
        deleted = history.rows - jet::Engine::instance().openDatabase(HistoryStore::DatabasePath())->count();
        state.ResumeTiming();
    }
    reportHistory(state, history, deleted);
}
BENCHMARK(BM_PurgeHistory)
    ->ArgNames({"large", "earlier"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The yardstick: one DELETE of the same rows, as the sqlite3 shell runs it
// (the statement on the stored text, which the rows' "T" form compares
// rightly), on a copy of the same file.
void BM_SqliteDelete(benchmark::State &state)
{
    const benchsupport::History history = historyOf(state);
    const QString fixture = benchsupport::historyFile(history);
    const QString target = benchsupport::folder() + "/delete.mdb";
    const QByteArray sql =
        "DELETE FROM Backup WHERE DateTime < '" +
        QDate::currentDate().addDays(-benchsupport::HistoryPurgeAfter).toString("yyyy-MM-dd'T'00:00:00").toLatin1() +
        "'";
    std::int64_t deleted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (fixture.isEmpty() || !benchsupport::copyFileSynced(fixture, target)) {
            state.SkipWithError("no history file");
            return;
        }
        state.ResumeTiming();
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(target).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            sqlite3_close(db);
            return;
        }
        deleted = sqlite3_changes64(db);
        sqlite3_close(db);
    }
    QFile::remove(target);
    reportHistory(state, history, deleted);
}
BENCHMARK(BM_SqliteDelete)
    ->ArgNames({"large", "earlier"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Dates in the text store follow a fixed locale, so that runs compare.
const bool kLocale =
    benchsupport::addSetup([] { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); });

} // namespace
