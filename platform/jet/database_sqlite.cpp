#include "platform/jet/database_sqlite.h"

#include "platform/jet/JetError.h"
#include "platform/jet/LocalClock.h"
#include "platform/jet/SqliteLibrary.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace jet {

namespace {

[[noreturn]] void fail(sqlite3 *db, int row = -1)
{
    throw Error(sqlite::api().extended_errcode(db) & 0xff, QString::fromUtf8(sqlite::api().errmsg(db)), row);
}

// The stored form yyyy-MM-ddTHH:mm:ss read without a format parser, which
// would cost more than all the rest of a row's reading; false for any other text.
bool storedDateTime(const char *p, int size, QDate &date, QTime &time)
{
    if (!p || size != 19 || p[4] != '-' || p[7] != '-' || (p[10] != 'T' && p[10] != ' ') || p[13] != ':' ||
        p[16] != ':')
        return false;
    bool digits = true;
    const auto number = [&](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            digits = digits && p[i] >= '0' && p[i] <= '9';
            value = value * 10 + (p[i] - '0');
        }
        return value;
    };
    date = QDate(number(0, 4), number(5, 2), number(8, 2));
    time = QTime(number(11, 2), number(14, 2), number(17, 2));
    return digits && date.isValid() && time.isValid();
}

// A prepared statement that is finalized when it goes out of scope.
class Statement final {
public:
    Statement(sqlite3 *db, const char *sql) : api_(sqlite::api()), db_(db)
    {
        if (api_.prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            fail(db);
    }
    ~Statement() { api_.finalize(stmt_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int index, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        check(api_.bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
    }
    void bind(int index, std::int64_t value) { check(api_.bind_int64(stmt_, index, value)); }
    void bind(int index, double value) { check(api_.bind_double(stmt_, index, value)); }

    // Runs one step: true while a row is available.
    bool step(int row = -1)
    {
        const int rc = api_.step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail(db_, row);
        return false;
    }
    void reset()
    {
        api_.reset(stmt_);
        api_.clear_bindings(stmt_);
    }

    std::int64_t integer(int column) const { return api_.column_int64(stmt_, column); }
    // A field that holds a 32-bit whole number, or no value (0); nothing for
    // a value written as anything else (beyond 32 bits, a fraction, text).
    std::optional<std::int32_t> whole(int column) const
    {
        sqlite3_value *field = api_.column_value(stmt_, column);
        switch (api_.value_type(field)) {
        case SQLITE_NULL:
            return 0;
        case SQLITE_INTEGER: {
            const std::int64_t value = api_.value_int64(field);
            if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
                return std::nullopt;
            return static_cast<std::int32_t>(value);
        }
        default:
            return std::nullopt;
        }
    }
    double real(int column) const { return api_.column_double(stmt_, column); }
    QDateTime dateTime(int column, LocalClock &clock) const
    {
        const auto *p = reinterpret_cast<const char *>(api_.column_text(stmt_, column));
        const int size = api_.column_bytes(stmt_, column);
        QDate date;
        QTime time;
        if (storedDateTime(p, size, date, time))
            return clock.at(date, time);
        return SqliteDatabase::dateTimeFromText(p ? QString::fromUtf8(p, size) : QString());
    }
    QString text(int column) const
    {
        const auto *p = reinterpret_cast<const char *>(api_.column_text(stmt_, column));
        return p ? QString::fromUtf8(p, api_.column_bytes(stmt_, column)) : QString();
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            fail(db_);
    }

    const sqlite::Api &api_;
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *stmt_ = nullptr;
};

// The stored DateTime in the form it is compared in: rows written with a space
// between date and time (older files) compare as the "T" form, not as text
// that sorts before every time of its day. The index PERIOD_INDEX is on this
// very expression, so every query that filters or orders by it is served by
// the index and reads only the rows it asks for.
#define STORED_DATETIME "replace(DateTime, ' ', 'T')"
#define PERIOD_INDEX "BackupDateTime"

// A DateTime that names a real date and time in one of the stored forms: the
// text the engine makes of it (normalising a day or an hour beyond its range
// through the modifier) is the stored text itself. Another text (a date
// another program wrote in its own format, February 30) is no date-time.
// Turning each text into a date costs more than all the rest of deleting its
// row, so the stored form of a day that every month has is recognised by its
// digits first; every other text is dated by the engine as before.
#define ANY_MONTHS_DAY                                                                                                 \
    "(DateTime GLOB '[0-9][0-9][0-9][0-9]-[01][0-9]-[0-2][0-9][T ][0-2][0-9]:[0-5][0-9]:[0-5][0-9]'"                   \
    " AND substr(DateTime, 6, 2) BETWEEN '01' AND '12' AND substr(DateTime, 9, 2) BETWEEN '01' AND '28'"               \
    " AND substr(DateTime, 12, 2) <= '23')"
#define DATED "(" ANY_MONTHS_DAY " OR strftime('%Y-%m-%dT%H:%M:%S', DateTime, '+0 seconds') = " STORED_DATETIME ")"

void exec(sqlite3 *db, const char *sql)
{
    if (sqlite::api().exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(db);
}

std::int32_t toLong(std::int64_t value) { return static_cast<std::int32_t>(value); }

// How many steps of the engine run between two calls of the progress callback.
constexpr int ProgressSteps = 1000;

} // namespace

const char *const SqliteDatabase::CreatePeriodIndex =
    "CREATE INDEX IF NOT EXISTS " PERIOD_INDEX " ON Backup (" STORED_DATETIME ")";

SqliteDatabase::~SqliteDatabase()
{
    if (progress_)
        sqlite::api().progress_handler(db_, 0, nullptr, nullptr);
    sqlite::close(db_);
}

int SqliteDatabase::onProgress(void *self)
{
    try {
        return static_cast<SqliteDatabase *>(self)->progress_() ? 0 : 1;
    } catch (...) {
        return 1; // nothing may be thrown through the engine: the statement stops instead
    }
}

void SqliteDatabase::setProgress(std::function<bool()> progress)
{
    progress_ = std::move(progress);
    if (progress_)
        sqlite::api().progress_handler(db_, ProgressSteps, &SqliteDatabase::onProgress, this);
    else
        sqlite::api().progress_handler(db_, 0, nullptr, nullptr);
}

QString SqliteDatabase::dateTimeText(const QDateTime &value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

QDateTime SqliteDatabase::dateTimeFromText(const QString &text)
{
    QDateTime value = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    if (!value.isValid())
        value = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return value;
}

void SqliteDatabase::appendRows(std::span<const BackupRow> rows)
{
    exec(db_, "BEGIN IMMEDIATE");
    try {
        Statement insert(db_, "INSERT INTO Backup (DateTime, SamplesPerSecond, Down, Up, Ping) "
                              "VALUES (?1, ?2, ?3, ?4, ?5)");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const BackupRow &row = rows[i];
            insert.bind(1, dateTimeText(row.DateTime));
            insert.bind(2, static_cast<double>(row.SamplesPerSecond));
            insert.bind(3, std::int64_t{row.Down});
            insert.bind(4, std::int64_t{row.Up});
            insert.bind(5, std::int64_t{row.Ping});
            insert.step(static_cast<int>(i));
            insert.reset();
        }
        exec(db_, "COMMIT");
    } catch (...) {
        sqlite::api().exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::vector<BackupRow> SqliteDatabase::selectPeriod(const QDateTime &after, const QDateTime &before, std::int64_t limit,
                                                    std::int64_t *unreadable)
{
    if (!after.isValid() || !before.isValid())
        throw Error(ErrTypeMismatch, QStringLiteral("Data type mismatch in criteria expression."));
    // Stamps are whole seconds: a fraction of the start is dropped and one of
    // the end rounded up, so that a stamp between the exact bounds is kept.
    const int endFraction = before.time().msec();
    const QString afterText = dateTimeText(after);
    const QString beforeText = dateTimeText(endFraction ? before.addMSecs(1000 - endFraction) : before);
    Statement select(db_, "SELECT ID, DateTime, SamplesPerSecond, Down, Up, Ping FROM Backup "
                          "WHERE " STORED_DATETIME " > ?1 AND " STORED_DATETIME " < ?2 "
                          "ORDER BY " STORED_DATETIME ", ID LIMIT ?3");
    // The limit counts the rows that can be read: when rows were left out
    // before it, as many more are fetched (rows that cannot be read are rare).
    std::vector<BackupRow> rows;
    if (limit >= 0)
        rows.reserve(static_cast<std::size_t>(std::min<std::int64_t>(limit, 1 << 20)));
    LocalClock clock;
    std::int64_t left = 0;
    for (;;) {
        const std::int64_t fetch = limit < 0 ? -1 : limit + left;
        select.bind(1, afterText);
        select.bind(2, beforeText);
        select.bind(3, fetch);
        rows.clear();
        std::int64_t seen = 0;
        std::int64_t leftNow = 0;
        while (select.step()) {
            ++seen;
            const std::optional<std::int32_t> down = select.whole(3);
            const std::optional<std::int32_t> up = select.whole(4);
            const std::optional<std::int32_t> ping = select.whole(5);
            if (!down || !up || !ping) {
                ++leftNow;
                continue;
            }
            BackupRow row;
            row.ID = toLong(select.integer(0));
            row.DateTime = select.dateTime(1, clock);
            row.SamplesPerSecond = static_cast<float>(select.real(2));
            row.Down = *down;
            row.Up = *up;
            row.Ping = *ping;
            rows.push_back(row);
        }
        select.reset();
        const bool more = fetch >= 0 && seen == fetch && leftNow > left;
        left = leftNow;
        if (!more)
            break;
    }
    if (unreadable)
        *unreadable = left;
    return rows;
}

bool SqliteDatabase::anyBefore(const QDateTime &cutoff)
{
    Statement select(db_, "SELECT 1 FROM Backup WHERE " STORED_DATETIME " < ?1 AND " DATED " LIMIT 1");
    select.bind(1, dateTimeText(cutoff));
    return select.step();
}

std::int64_t SqliteDatabase::countBefore(const QDateTime &cutoff)
{
    Statement select(db_, "SELECT count(*) FROM Backup WHERE " STORED_DATETIME " < ?1 AND " DATED);
    select.bind(1, dateTimeText(cutoff));
    return select.step() ? select.integer(0) : 0;
}

std::int64_t SqliteDatabase::deleteBefore(const QDateTime &cutoff, std::int64_t limit)
{
    if (limit < 0) {
        Statement remove(db_, "DELETE FROM Backup WHERE " STORED_DATETIME " < ?1 AND " DATED);
        remove.bind(1, dateTimeText(cutoff));
        remove.step();
    } else {
        Statement remove(db_,
                         "DELETE FROM Backup WHERE ID IN "
                         "(SELECT ID FROM Backup WHERE " STORED_DATETIME " < ?1 AND " DATED " ORDER BY ID LIMIT ?2)");
        remove.bind(1, dateTimeText(cutoff));
        remove.bind(2, limit);
        remove.step();
    }
    return sqlite::api().changes64(db_);
}

std::int64_t SqliteDatabase::count()
{
    Statement select(db_, "SELECT count(*) FROM Backup");
    return select.step() ? select.integer(0) : 0;
}

bool SqliteDatabase::addPeriodIndex()
{
    {
        Statement present(db_, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = '" PERIOD_INDEX "'");
        if (present.step())
            return false;
    }
    exec(db_, CreatePeriodIndex);
    return true;
}

} // namespace jet
