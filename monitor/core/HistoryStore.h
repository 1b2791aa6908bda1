#pragma once

#include "monitor/core/Module1.h"
#include "monitor/core/SampleTable.h"
#include "platform/jet/Database.h"
#include "platform/jet/Engine.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

// The history of the samples: the database file (table Backup) or, with
// UseCSV, the comma-separated text file, both in the program folder and named
// after the executable. Settings and sample buffers are the Globals given.
namespace HistoryStore {

// Program folder + "\" + executable name + ".mdb" / ".csv" (Windows paths).
QString DatabasePath();
QString TextPath();

// Creates an empty store at the path: the text file with its header line when
// UseCSV is on, otherwise the database with the empty table Backup. Throws
// (jet::Error or std::runtime_error) when the store cannot be created; a
// database that already exists is an error, a text file is emptied.
void NewDatabase(const Module1::Globals &g, jet::Engine &engine, const QString &NewDBNameLocation);

// What the purge needs of the main window: the please-wait panel, and the
// options window's check box chkCSV_DB set when the user switches to the text
// file. Either may be empty.
struct PurgeView {
    std::function<void(bool visible)> showPleaseWait;
    std::function<void()> checkCsvOption;
};

// What reading a period back did, for the saved-data view to show.
struct SavedData {
    enum class Outcome {
        Created,  // the store was missing and has been created empty; nothing to show
        BadDates, // the period is not two valid date-times with the end after the start
        Failed,   // the store could not be read; the table is as it was
        Read,     // the period was read (rows may be 0: the table is as it was)
    };
    Outcome outcome = Outcome::Read;
    // The text and title of the message box to show (BadDates, Failed; Read
    // when entries were left out). An empty title is the program's.
    QString message;
    QString title;
    // Read: entries of the store that could not be read and were left out
    // (damaged, or a value beyond 32 bits).
    std::int64_t skipped = 0;
    // Rows loaded into the table (its last column); 0 leaves the table as it was.
    std::int32_t rows = 0;
    // With rows > 0: the graph's page length and the page scroll bar.
    std::int32_t length = 0;
    std::int32_t scrollMax = 0;
    bool scrollEnabled = false;
};

// The most a scroll bar's position can reach.
inline constexpr std::int32_t MaxScroll = 32767;

// A period end as the saved-data view composes it: the user's short date (a
// two- or four-digit year), blank, hour:minute:second on the 12-hour clock,
// blank, the half-day mark (AM or PM, or the locale's own marks); "." in the
// date may stand for "/". Nothing else reads as a date-time.
std::optional<QDateTime> SavedDateTime(const QString &text, const QLocale &locale = QLocale());
// The date part alone, read the same way.
std::optional<QDate> SavedDate(const QString &text, const QLocale &locale = QLocale());
// A date as the saved-data view writes it: the user's short date with a four-digit year.
QString SavedDateText(const QDate &date, const QLocale &locale = QLocale());

// The store in use, as the settings and sample buffers of one Globals name it.
class Store final {
public:
    // The database file is made and opened by engine; both outlive the store.
    Store(Module1::Globals &globals, jet::Engine &engine) : g_(globals), engine_(engine) {}

    void NewDatabase(const QString &NewDBNameLocation) const
    {
        HistoryStore::NewDatabase(g_, engine_, NewDBNameLocation);
    }

    // Takes samples 1 to SampleCount of the buffers (SampleCount becomes 0) and
    // appends every sample taken so far and not yet stored, in order, to the
    // store in use (created when missing). A write that fails stores nothing
    // and keeps the samples for the next flush; the first failure of an outage
    // shows one message, a database busy with another program none. A call made
    // while a flush is running (from its message box) only takes the samples;
    // one made while the purge runs (from the window's turns during it) takes
    // them, and the purge writes them when it is done.
    void SaveToDatabase(std::int32_t &SampleCount);

    // Samples taken but not yet stored (a store that failed).
    bool HasPending() const { return !pending_.empty(); }
    std::size_t PendingCount() const { return pending_.size(); }

    // The most samples kept for a store that fails: a day at the shortest
    // period (100 ms); beyond it the oldest give way.
    static constexpr std::size_t MaxPendingSamples = 24 * 60 * 60 * 10;

    // An append to the text file whose cut-back failed: the file it was made
    // to (device and inode, which a file put in its place does not share) and
    // the length that file had before; length -1 for none.
    struct CutBack {
        qint64 length = -1;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
    };

    // Removes every entry dated before today minus PurgeAfter days (00:00) from
    // the store in use; a missing store is created and nothing else happens. When
    // the database cannot be opened the user may switch to the text file. The
    // text file is only ever replaced as a whole, so a failure or an interrupted
    // purge leaves it as it was; lines that cannot be dated are kept. Samples
    // stored since this store object was made are never removed (the purge may
    // run after the first flush).
    // The database's old rows go in one transaction, after the history has
    // gained its period index when it lacked it (once, for a file made by an
    // earlier version); while the engine works the window runs, and the
    // program's end stops the step, leaving the rows as they were.
    void CleanDatabase(const PurgeView &view = {});

    // Reads the samples dated strictly between startText and endText from the
    // store in use (a missing store is created and nothing is read) and puts
    // the chosen statistic of each (SaveGraphDisplay over SaveGraphSample
    // samples, lowered when longer than the rows read) into GraphArray: rows
    // 0 to 2 download, upload and ping, one column per row in time order from
    // column 0, rows 3 and 4 zero, one trailing column. At most
    // SaveSamplesPerPage + MaxScroll + 1 rows are read, so that every page can
    // be scrolled to. With no row, or a page length that is not positive,
    // GraphArray is kept as it was. The dates are passed to the engine as
    // values, never as query text. Entries that cannot be read (a value
    // beyond 32 bits, damage) are left out, and the result says how many.
    SavedData GetSavedData(const QString &startText, const QString &endText, std::int16_t SaveGraphDisplay,
                           std::int16_t &SaveGraphSample, std::int32_t SaveSamplesPerPage,
                           SampleTable &GraphArray) const;

private:
    void writePending();

    Module1::Globals &g_;
    jet::Engine &engine_;
    QDateTime startedAt_ = QDateTime::currentDateTime();
    bool saving_ = false;
    bool purging_ = false;
    bool flushAfterPurge_ = false;
    bool outage_ = false;
    std::deque<jet::BackupRow> pending_;
    CutBack cutBack_;
};

} // namespace HistoryStore
