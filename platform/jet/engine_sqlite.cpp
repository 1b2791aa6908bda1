#include "platform/jet/engine_sqlite.h"

#include "platform/files/OwnLinks.h"
#include "platform/files/Paths.h"
#include "platform/jet/JetError.h"
#include "platform/jet/SqliteLibrary.h"
#include "platform/jet/database_sqlite.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace jet {

namespace {

// How long a call waits for a database another connection holds locked. The
// calls run on the window thread: the wait stays short and the caller tries
// again later.
constexpr int BusyTimeoutMs = 200;

[[noreturn]] void failAndClose(sqlite3 *db)
{
    const int number = db ? (sqlite::api().extended_errcode(db) & 0xff) : SQLITE_NOMEM;
    const QString text = db ? QString::fromUtf8(sqlite::api().errmsg(db)) : QStringLiteral("out of memory");
    sqlite::close(db);
    throw Error(number, text);
}

sqlite3 *openConnection(const QString &hostPath, int flags)
{
    sqlite3 *db = nullptr;
    // A connection serves one caller on one thread, so the engine need not
    // lock it around every call (reading a row's fields is a dozen of them).
    // The path is free of links (databaseFile): a link in any of its parts
    // is refused, as it may have been put there since. The journal the
    // library opens without following a link too.
    if (sqlite::open(QFile::encodeName(hostPath).constData(), &db,
                     flags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW) != SQLITE_OK)
        failAndClose(db);
    sqlite::api().extended_result_codes(db, 1);
    sqlite::api().busy_timeout(db, BusyTimeoutMs);
    return db;
}

// The file's journal stays the rollback journal (SQLite's default): a write
// interrupted at any point is rolled back when the file is next opened.
QByteArray createSchema()
{
    return QByteArray("BEGIN;"
                      "CREATE TABLE Backup ("
                      " ID INTEGER CONSTRAINT PrimaryKey PRIMARY KEY AUTOINCREMENT,"
                      " DateTime TEXT,"
                      " SamplesPerSecond REAL,"
                      " Down INTEGER,"
                      " Up INTEGER,"
                      " Ping INTEGER);") +
           SqliteDatabase::CreatePeriodIndex + ";COMMIT;";
}

// The host path of the database file a Windows path names: where the
// user's own links at its name lead, through the folder actually reached, so
// that the file and its journal are where the user keeps them. A link that
// someone else may have put there is refused.
QString databaseFile(const QString &windowsPath)
{
    const QString host = winpath::toHost(windowsPath);
    if (host.isEmpty())
        return host;
    const hostio::LinkTarget target = hostio::followOwnLinks(QFile::encodeName(host));
    if (target.outcome != hostio::LinkTarget::Reached)
        throw Error(ErrLinkRefused, host + QStringLiteral(": ") + QString::fromLocal8Bit(target.why));
    return QFile::decodeName(target.path);
}

} // namespace

std::unique_ptr<Database> SqliteEngine::createDatabase(const QString &windowsPath)
{
    const QString host = databaseFile(windowsPath);
    if (QFileInfo::exists(host))
        throw Error(ErrDatabaseExists, QStringLiteral("Database already exists."));
    // The file is made whole under a name of its own and only then given its
    // name, so that a process killed at any point never leaves a file of that
    // name without its table. A leftover of such a process is made again.
    const QByteArray temp = QFile::encodeName(host + QStringLiteral(".new"));
    const QByteArray journal = temp + "-journal";
    ::unlink(temp.constData());
    ::unlink(journal.constData());
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); // the owner's only
    if (fd < 0)
        throw Error(SQLITE_CANTOPEN, QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    const auto discard = [&] {
        ::unlink(temp.constData());
        ::unlink(journal.constData());
    };
    sqlite3 *db = nullptr;
    try {
        db = openConnection(QFile::decodeName(temp), SQLITE_OPEN_READWRITE);
    } catch (...) {
        discard();
        throw;
    }
    const bool made = sqlite::api().exec(db, createSchema().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    const Error error(sqlite::api().extended_errcode(db) & 0xff, QString::fromUtf8(sqlite::api().errmsg(db)));
    sqlite::close(db);
    if (!made) {
        discard();
        throw error;
    }
    // link() never replaces a file that appeared meanwhile.
    const QByteArray final = QFile::encodeName(host);
    int linked = ::link(temp.constData(), final.constData());
    if (linked != 0 && (errno == EPERM || errno == EOPNOTSUPP) && !QFileInfo::exists(host)) {
        // A file system without hard links: a plain rename, the file being absent.
        linked = ::rename(temp.constData(), final.constData());
    }
    if (linked != 0) {
        const int linkError = errno;
        discard();
        if (linkError == EEXIST)
            throw Error(ErrDatabaseExists, QStringLiteral("Database already exists."));
        throw Error(SQLITE_CANTOPEN, QString::fromLocal8Bit(std::strerror(linkError)));
    }
    discard();
    return openDatabase(windowsPath);
}

std::unique_ptr<Database> SqliteEngine::openDatabase(const QString &windowsPath)
{
    sqlite3 *db = openConnection(databaseFile(windowsPath), SQLITE_OPEN_READWRITE);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite::api().prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'Backup'", -1, &stmt,
                                 nullptr) != SQLITE_OK)
        failAndClose(db);
    const int rc = sqlite::api().step(stmt);
    sqlite::api().finalize(stmt);
    if (rc == SQLITE_DONE) {
        sqlite::close(db);
        throw Error(ErrTableMissing, QStringLiteral("The table 'Backup' does not exist."));
    }
    if (rc != SQLITE_ROW)
        failAndClose(db);
    return std::make_unique<SqliteDatabase>(db);
}

} // namespace jet
