#pragma once

#include "monitor/core/HistoryStore.h"
#include "platform/jet/Engine.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdint>
#include <vector>

namespace storetests {

// Every row of the history database in the program folder, in time order.
inline std::vector<jet::BackupRow> storedRows()
{
    return jet::Engine::instance()
        .openDatabase(HistoryStore::DatabasePath())
        ->selectPeriod(QDateTime(QDate(1999, 1, 1), QTime(0, 0)), QDateTime(QDate(2999, 1, 1), QTime(0, 0)));
}

// Their download rates.
inline std::vector<std::int32_t> storedDowns()
{
    std::vector<std::int32_t> downs;
    for (const jet::BackupRow &row : storedRows())
        downs.push_back(row.Down);
    return downs;
}

} // namespace storetests
