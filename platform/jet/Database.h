#pragma once

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace jet {

// One row of the history table Backup, fields in the table's order. A field
// that holds no value reads as 0 (or an invalid date-time).
struct BackupRow {
    std::int32_t ID = 0;
    QDateTime DateTime;
    float SamplesPerSecond = 0;
    std::int32_t Down = 0;
    std::int32_t Up = 0;
    std::int32_t Ping = 0;
};

// An open history database. Every call throws jet::Error on failure; date-times
// are compared to the second in local time, and those read back are the local
// time of their stored wall-clock date and time.
class Database {
public:
    virtual ~Database() = default;

    // Appends the rows in one transaction (ID is assigned by the database): all
    // rows are stored or, on failure, none.
    virtual void appendRows(std::span<const BackupRow> rows) = 0;
    // The rows with after < DateTime < before in time order (rows of equal
    // DateTime in the order they were appended), at most limit of them (the
    // first in that order; a negative limit means all). Both bounds reach the
    // engine as date-time values, never as query text; a bound that is not a
    // valid date-time fails with ErrTypeMismatch. A row whose Down, Up or Ping
    // is not a 32-bit whole number (a value another program or damage left:
    // beyond 32 bits, a fraction, text) is left out and does not count
    // towards the limit; unreadable, when given, receives how many rows were
    // left out so (when the limit cuts the period, those before the cut).
    virtual std::vector<BackupRow> selectPeriod(const QDateTime &after, const QDateTime &before,
                                                std::int64_t limit = -1, std::int64_t *unreadable = nullptr) = 0;
    // Rows with DateTime < cutoff: whether there is one (a question about one
    // row, never a count), counting, and deleting (at most limit rows, oldest
    // appended first, in one transaction; returns the number deleted). A row
    // whose DateTime is no date-time in a stored form is never counted or
    // deleted: a row that cannot be dated is kept.
    virtual bool anyBefore(const QDateTime &cutoff) = 0;
    virtual std::int64_t countBefore(const QDateTime &cutoff) = 0;
    virtual std::int64_t deleteBefore(const QDateTime &cutoff, std::int64_t limit = -1) = 0;
    virtual std::int64_t count() = 0;

    // The index on the stored DateTime that lets a period be read, and old
    // rows be found, at a cost that follows the rows concerned rather than the
    // size of the history. Every new database has it; a file made before it
    // existed gains it here (true when it was made now). Building it reads the
    // whole history once, which takes a while for a long one (see setProgress);
    // the file grows by the index alone.
    virtual bool addPeriodIndex() = 0;

    // progress is called now and then (every few thousand steps of the engine)
    // while this database runs a statement, on the calling thread; it must not
    // use this database. When it returns false the statement stops and fails
    // with ErrInterrupted, and what it had changed is undone. Empty: none.
    virtual void setProgress(std::function<bool()> progress) = 0;
};

} // namespace jet
