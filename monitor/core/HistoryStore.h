#pragma once

#include "monitor/core/Module1.h"

#include <QString>

#include <cstdint>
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

    // Appends samples 1 to SampleCount of the buffers to the store in use (created
    // when missing) and sets SampleCount to 0. A write that fails stores nothing,
    // shows one message and keeps SampleCount, so the next flush writes the same
    // samples again. A call made while a flush is running (from its message box)
    // does nothing.
    void SaveToDatabase(std::int32_t &SampleCount);

    // Removes every entry dated before today minus PurgeAfter days (00:00) from
    // the store in use; a missing store is created and nothing else happens. When
    // the database cannot be opened the user may switch to the text file. The
    // text file is only ever replaced as a whole, so a failure or an interrupted
    // purge leaves it as it was; lines that cannot be dated are kept.
    void CleanDatabase(const PurgeView &view = {});

private:
    Module1::Globals &g_;
    bool saving_ = false;
};

} // namespace HistoryStore
