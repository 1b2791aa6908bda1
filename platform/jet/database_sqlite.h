#pragma once

#include "platform/jet/Database.h"

#include <QString>

struct sqlite3;

namespace jet {

// A history database in one SQLite file. DateTime is kept as the text
// "yyyy-MM-ddTHH:mm:ss" (local time; older files hold "yyyy-MM-dd HH:mm:ss"
// as well), compared and ordered through one expression that reads both forms
// alike, and indexed on that expression; every value reaches SQL as a bound
// parameter.
class SqliteDatabase final : public Database {
public:
    // Takes ownership of an open connection.
    explicit SqliteDatabase(sqlite3 *db) : db_(db) {}
    ~SqliteDatabase() override;
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    void appendRows(std::span<const BackupRow> rows) override;
    std::vector<BackupRow> selectPeriod(const QDateTime &after, const QDateTime &before, std::int64_t limit = -1,
                                        std::int64_t *unreadable = nullptr) override;
    bool anyBefore(const QDateTime &cutoff) override;
    std::int64_t countBefore(const QDateTime &cutoff) override;
    std::int64_t deleteBefore(const QDateTime &cutoff, std::int64_t limit = -1) override;
    std::int64_t count() override;
    bool addPeriodIndex() override;
    void setProgress(std::function<bool()> progress) override;

    static QString dateTimeText(const QDateTime &value);
    static QDateTime dateTimeFromText(const QString &text);

    // The statement that makes the index on the stored DateTime (the engine
    // makes it with every new database).
    static const char *const CreatePeriodIndex;

private:
    static int onProgress(void *self);

    sqlite3 *db_ = nullptr;
    std::function<bool()> progress_;
};

} // namespace jet
