#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

// Large history databases for the benchmarks, made in bulk by SQLite itself
// (one recursive statement) and kept between runs in a folder of their own
// under the system's temporary folder: 10 million rows take about half a
// minute to make, and the index on them some ten seconds more.
namespace benchsupport {

struct History {
    std::int64_t rows = 0;
    // The rows' stamps run evenly from first (local wall time) over span
    // seconds; several rows share a second when they are more than the seconds.
    QDateTime first;
    std::int64_t spanSeconds = 0;
    // The file as earlier versions made it: the table without the index on
    // DateTime. Otherwise the file is what the engine makes today.
    bool earlierVersion = false;
};

// The histories the store's benchmarks share: 32 days up to the start of
// today, of which the first two are due for the default purge (30 days).
inline constexpr int HistoryDays = 32;
inline constexpr std::int16_t HistoryPurgeAfter = 30;
// 10 million rows (about 3.6 a second).
History largeHistory(bool earlierVersion = false);
// 1 382 400 rows: the default period of 2000 ms.
History monthHistory(bool earlierVersion = false);
// Rows of a history due for the purge with HistoryPurgeAfter.
std::int64_t rowsDue(const History &history);

// The host path of the file holding that history, made when it is not there
// yet (the time it took is printed). The file is shared: copy it before
// changing it.
QString historyFile(const History &history);

// A copy of a file, written through to the disk so that its writing does not
// run on into what is measured next.
bool copyFileSynced(const QString &from, const QString &to);

} // namespace benchsupport
