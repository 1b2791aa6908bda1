/*
 * Makes the shared history databases with SQLite directly and keeps them under a fixed temporary
 * folder, reusing a file whenever one with the same name exists. A history's name encodes every
 * field of History, so a change of row count, start, span or version means a different file.
 * historyFile finds or makes a file, rowsDue gives the count a purge should remove, and
 * copyFileSynced gives each run a fresh copy flushed to disk before timing resumes.
 */
#include "bench/support/HistoryFixture.h"

#include "platform/jet/database_sqlite.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace benchsupport {

namespace {

// The table exactly as the engine creates it.
constexpr const char *Table = "CREATE TABLE Backup ("
                              " ID INTEGER CONSTRAINT PrimaryKey PRIMARY KEY AUTOINCREMENT,"
                              " DateTime TEXT,"
                              " SamplesPerSecond REAL,"
                              " Down INTEGER,"
                              " Up INTEGER,"
                              " Ping INTEGER)";

// Runs one or more statements; on failure it prints SQLite's message (or "?" when there is none),
// frees it and returns false.
bool run(sqlite3 *db, const QByteArray &sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "history fixture: %s\n", message ? message : "?");
    sqlite3_free(message);
    return false;
}

// A fixed folder rather than a per-run one, so that files made once survive between runs.
QString folder()
{
    const QString path = QDir::tempPath() + QStringLiteral("/vantrel-bench-history");
    QDir().mkpath(path);
    return path;
}

QString nameOf(const History &h)
{
    return QStringLiteral("h%1-%2-%3%4.mdb")
        .arg(h.rows)
        .arg(h.first.toString(QStringLiteral("yyyyMMddTHHmmss")))
        .arg(h.spanSeconds)
        .arg(h.earlierVersion ? QStringLiteral("-earlier") : QString());
}

// Builds the file under a ".making" name and renames it only when every step succeeds, so a failed
// or interrupted build never leaves a file that historyFile would take as finished.
bool make(const History &h, const QString &path)
{
    const QString temp = path + QStringLiteral(".making");
    QFile::remove(temp);
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(temp).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    const QByteArray first = h.first.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1();
    // Row i is stamped first + i * span / rows seconds; the values follow the
    // shapes of real samples closely enough for the engine (small numbers).
    const QByteArray fill =
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + QByteArray::number(h.rows - 1) +
        ") INSERT INTO Backup (DateTime, SamplesPerSecond, Down, Up, Ping) "
        "SELECT strftime('%Y-%m-%dT%H:%M:%S', '" +
        first + "', '+' || (i * " + QByteArray::number(h.spanSeconds) + " / " + QByteArray::number(h.rows) +
        ") || ' seconds'), 0.5, 1000 + i % 700, 100 + i % 90, i % 40 FROM n";
    // Journal and sync are off for speed; the steps stop at the first failure, and the earlier
    // version skips the index.
    const bool made = run(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF") && run(db, Table) &&
                      run(db, fill) && (h.earlierVersion || run(db, jet::SqliteDatabase::CreatePeriodIndex));
    sqlite3_close(db);
    if (!made || ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

} // namespace

namespace {
History ofDays(std::int64_t rows, bool earlierVersion)
{
    History h;
    h.rows = rows;
    // Since first is midnight of a day counted back from today, a new day gives a new name and so
    // a new file.
    h.first = QDateTime(QDate::currentDate().addDays(-HistoryDays), QTime(0, 0));
    h.spanSeconds = std::int64_t(HistoryDays) * 86400;
    h.earlierVersion = earlierVersion;
    return h;
}
} // namespace

History largeHistory(bool earlierVersion) { return ofDays(10'000'000, earlierVersion); }
// 32 days times 43200 rows a day is 1 382 400 rows, one every 2 seconds.
History monthHistory(bool earlierVersion) { return ofDays(std::int64_t(HistoryDays) * 43200, earlierVersion); }

std::int64_t rowsDue(const History &history)
{
    // Rounds up: for monthHistory, (172800 * 1382400 + 2764799) / 2764800 gives 86400 rows due.
    const std::int64_t dueSeconds = std::int64_t(HistoryDays - HistoryPurgeAfter) * 86400;
    // Row i is due while i * span / rows < dueSeconds.
    return (dueSeconds * history.rows + history.spanSeconds - 1) / history.spanSeconds;
}

QString historyFile(const History &history)
{
    const QString path = folder() + '/' + nameOf(history);
    // An existing file is taken as it is; its contents are not checked.
    if (QFileInfo::exists(path))
        return path;
    QElapsedTimer timer;
    timer.start();
    std::fprintf(stderr, "making %s ... ", qPrintable(path));
    std::fflush(stderr);
    if (!make(history, path)) {
        std::fprintf(stderr, "failed\n");
        return {};
    }
    std::fprintf(stderr, "%.1f s\n", timer.elapsed() / 1000.0);
    return path;
}

bool copyFileSynced(const QString &from, const QString &to)
{
    // The target is removed first because QFile::copy does not overwrite; false is returned if the
    // copy, the open or the fsync fails.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        return false;
    const int fd = ::open(QFile::encodeName(to).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace benchsupport
