#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdint>
#include <limits>

namespace jet {

// Turns the wall-clock dates and times of a store into date-times of the
// local time zone, for one read of many rows. A local date-time made the
// usual way asks the system for its zone again each time (a file status call
// per row); this reads the zone's rules once, when it is made, and works out
// the zone's offset once per hour of wall time. Each result is the same
// moment as the local date-time of that date and time, held as an offset from
// UTC. An hour that lies near a change of the zone's offset (where a wall time
// may be missing or repeated) is left to the usual conversion.
class LocalClock final {
public:
    LocalClock();

    QDateTime at(const QDate &date, const QTime &time);

private:
    // The zone's offset for every wall time of the hour, or NoOffset.
    int offsetOfHour(std::int64_t wallSeconds) const;

    static constexpr int NoOffset = std::numeric_limits<int>::min();
    std::int64_t hour_ = std::numeric_limits<std::int64_t>::min();
    int offset_ = NoOffset;
};

} // namespace jet
