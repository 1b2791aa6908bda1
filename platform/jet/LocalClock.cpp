#include "platform/jet/LocalClock.h"

#include <ctime>

namespace jet {

namespace {

constexpr std::int64_t UnixEpochJulianDay = 2440588;
// Wider than any change of a zone's offset between standard and summer time.
constexpr std::int64_t NearChangeSeconds = 3 * 3600;

// The zone's offset from UTC at a moment. localtime_r uses the rules that
// tzset() last read, without reading them again.
int offsetAt(std::int64_t utcSeconds)
{
    const std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm fields{};
    if (!::localtime_r(&t, &fields))
        return std::numeric_limits<int>::min();
    return static_cast<int>(fields.tm_gmtoff);
}

} // namespace

LocalClock::LocalClock() { ::tzset(); }

int LocalClock::offsetOfHour(std::int64_t wallSeconds) const
{
    // The moment of the hour's start under the offset found there, refined once.
    int offset = offsetAt(wallSeconds);
    offset = offsetAt(wallSeconds - offset);
    // One offset from well before the hour to well after it: no other offset
    // can map a wall time of the hour to a moment, so each wall time of the
    // hour names exactly one moment.
    const std::int64_t start = wallSeconds - offset;
    for (const std::int64_t at : {start - NearChangeSeconds, start, start + 3600, start + 3600 + NearChangeSeconds}) {
        if (offsetAt(at) != offset)
            return NoOffset;
    }
    return offset;
}

QDateTime LocalClock::at(const QDate &date, const QTime &time)
{
    if (!date.isValid() || !time.isValid())
        return QDateTime(date, time);
    const std::int64_t hour = (date.toJulianDay() - UnixEpochJulianDay) * 24 + time.hour();
    if (hour != hour_) {
        hour_ = hour;
        offset_ = offsetOfHour(hour * 3600);
    }
    if (offset_ == NoOffset)
        return QDateTime(date, time);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset_);
}

} // namespace jet
