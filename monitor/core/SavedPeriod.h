#pragma once

#include "platform/jet/Database.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <vector>

namespace jet {
class Engine;
}

// Reading back the samples of a period from the history store, for the
// saved-data view. Nothing here reads the settings, the sample buffers or the
// engine in use: the caller names the store, and the engine for a database.
namespace SavedPeriod {

// The rows of a period, or why the store could not be read.
struct Result {
    // The rows with after < DateTime < before, in time order (equal times in
    // the order they were stored). Empty when error is set.
    std::vector<jet::BackupRow> rows;
    // Empty when the store was read; otherwise a sentence for the user that
    // names the store and the cause.
    QString error;
    // Entries that could not be read and were left out: in the database, rows
    // of the period whose values are not 32-bit whole numbers; in the text
    // file, lines that are neither a sample nor a "#" line (damaged or foreign
    // lines, values beyond 32 bits; a line dated outside the period is not
    // examined beyond its date).
    std::int64_t skipped = 0;

    bool ok() const { return error.isEmpty(); }
};

// The rows of the period from the database file at windowsPath, through the
// engine given, at most limit of them (the first in time order; a negative
// limit means all). A row whose values are not 32-bit whole numbers is left
// out and counted. A missing, foreign, damaged or locked file, or an engine
// that is not there, gives an error result.
Result ReadDatabasePeriod(jet::Engine &engine, const QString &windowsPath, const QDateTime &after,
                          const QDateTime &before, std::int64_t limit = -1);

// The rows of the period from the comma-separated text file at windowsPath,
// whose time stamps and factors are written in the locale's short date, long
// time and number formats (as the monitor writes them; a midnight stamp may
// be the date alone). Rows get ID 0. A line that cannot be read is left out
// and counted; a file that cannot be opened or read, or is no regular file (a
// folder, a FIFO: never waited on), gives an error result.
Result ReadTextPeriod(const QString &windowsPath, const QDateTime &after, const QDateTime &before,
                      std::int64_t limit = -1, const QLocale &locale = QLocale());

} // namespace SavedPeriod
