#pragma once

#include "monitor/core/Module1.h"
#include "platform/jet/Database.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <functional>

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
void NewDatabase(const Module1::Globals &g, const QString &NewDBNameLocation);

// What the purge needs of the main window: the please-wait panel, and the
// options window's check box chkCSV_DB set when the user switches to the text
// file. Either may be empty.
struct PurgeView {
    std::function<void(bool visible)> showPleaseWait;
    std::function<void()> checkCsvOption;
};

// The store in use, as the settings and sample buffers of one Globals name it.
class Store final {
public:
    explicit Store(Module1::Globals &globals)
        : g_(globals)
    {
    }

    void NewDatabase(const QString &NewDBNameLocation) const { HistoryStore::NewDatabase(g_, NewDBNameLocation); }

    // Takes samples 1 to SampleCount of the buffers (SampleCount becomes 0) and
    // appends every sample taken so far and not yet stored, in order, to the
    // store in use (created when missing). A write that fails stores nothing
    // and keeps the samples for the next flush; the first failure of an outage
    // shows one message, a database busy with another program none. A call made
    // while a flush is running (from its message box) only takes the samples.
    void SaveToDatabase(std::int32_t &SampleCount);

    // Samples taken but not yet stored (a store that failed).
    bool HasPending() const { return !pending_.empty(); }
    std::size_t PendingCount() const { return pending_.size(); }

    // The most samples kept for a store that fails: a day at the shortest
    // period (100 ms); beyond it the oldest give way.
    static constexpr std::size_t MaxPendingSamples = 24 * 60 * 60 * 10;

    // Removes every entry dated before today minus PurgeAfter days (00:00) from
    // the store in use; a missing store is created and nothing else happens. When
    // the database cannot be opened the user may switch to the text file. The
    // text file is only ever replaced as a whole, so a failure or an interrupted
    // purge leaves it as it was; lines that cannot be dated are kept.
    void CleanDatabase(const PurgeView &view = {});

private:
    Module1::Globals &g_;
    bool saving_ = false;
    bool outage_ = false;
    std::deque<jet::BackupRow> pending_;
    // The text file's length before an append whose cut-back failed.
    qint64 cutBackTo_ = -1;
};

} // namespace HistoryStore
