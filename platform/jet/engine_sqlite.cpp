#include "platform/jet/engine_sqlite.h"

#include "platform/files/Paths.h"
#include "platform/jet/JetError.h"
#include "platform/jet/database_sqlite.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace jet {

namespace {

constexpr int BusyTimeoutMs = 5000;

[[noreturn]] void failAndClose(sqlite3 *db)
{
    const int number = db ? (sqlite3_extended_errcode(db) & 0xff) : SQLITE_NOMEM;
    const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
    sqlite3_close_v2(db);
    throw Error(number, text);
}

sqlite3 *openConnection(const QString &hostPath, int flags)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(hostPath).constData(), &db, flags, nullptr) != SQLITE_OK)
        failAndClose(db);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, BusyTimeoutMs);
    return db;
}

// The file's journal stays the rollback journal (SQLite's default): a write
// interrupted at any point is rolled back when the file is next opened.
constexpr const char *CreateSchema = "BEGIN;"
                                     "CREATE TABLE Backup ("
                                     " ID INTEGER CONSTRAINT PrimaryKey PRIMARY KEY AUTOINCREMENT,"
                                     " DateTime TEXT,"
                                     " SamplesPerSecond REAL,"
                                     " Down INTEGER,"
                                     " Up INTEGER,"
                                     " Ping INTEGER);"
                                     "COMMIT;";

} // namespace

std::unique_ptr<Database> SqliteEngine::createDatabase(const QString &windowsPath)
{
    const QString host = winpath::toHost(windowsPath);
    if (QFileInfo::exists(host))
        throw Error(ErrDatabaseExists, QStringLiteral("Database already exists."));
    sqlite3 *db = openConnection(host, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (sqlite3_exec(db, CreateSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        const Error error(sqlite3_extended_errcode(db) & 0xff, QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close_v2(db);
        QFile::remove(host);
        QFile::remove(host + QStringLiteral("-journal"));
        throw error;
    }
    return std::make_unique<SqliteDatabase>(db);
}

std::unique_ptr<Database> SqliteEngine::openDatabase(const QString &windowsPath)
{
    sqlite3 *db = openConnection(winpath::toHost(windowsPath), SQLITE_OPEN_READWRITE);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'Backup'", -1, &stmt,
                           nullptr) != SQLITE_OK)
        failAndClose(db);
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc == SQLITE_DONE) {
        sqlite3_close_v2(db);
        throw Error(ErrTableMissing, QStringLiteral("The table 'Backup' does not exist."));
    }
    if (rc != SQLITE_ROW)
        failAndClose(db);
    return std::make_unique<SqliteDatabase>(db);
}

} // namespace jet
