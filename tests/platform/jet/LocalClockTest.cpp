#include "platform/jet/LocalClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// The process's time zone set through TZ for one scope.
class ZoneScope final {
public:
    explicit ZoneScope(const char *zone)
    {
        if (const char *old = std::getenv("TZ"))
            old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneScope()
    {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ZoneScope(const ZoneScope &) = delete;
    ZoneScope &operator=(const ZoneScope &) = delete;

private:
    std::optional<std::string> old_;
};

} // namespace

// Every wall time of 2026, every 7 minutes and 13 seconds (so that each
// minute and many seconds of the hour come up), in zones whose offset moves
// by an hour, by half an hour, or not at all: the clock names the moment the
// usual local date-time names, and keeps the date and time it was given,
// also where a wall time is missing or repeated.
TEST(LocalClock, NamesTheMomentOfTheLocalTimeAlsoWhereTheOffsetChanges)
{
    for (const char *zone : {"Europe/Berlin", "America/St_Johns", "Australia/Lord_Howe", "UTC"}) {
        ZoneScope scope(zone);
        jet::LocalClock clock;
        const QDateTime end(QDate(2027, 1, 1), QTime(0, 0));
        int mismatches = 0;
        for (QDateTime wall(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC); wall.date() < end.date() && mismatches < 5;
             wall = wall.addSecs(7 * 60 + 13)) {
            const QDateTime expected(wall.date(), wall.time());
            const QDateTime got = clock.at(wall.date(), wall.time());
            if (got.toMSecsSinceEpoch() != expected.toMSecsSinceEpoch() || got.date() != wall.date() ||
                got.time() != wall.time()) {
                ++mismatches;
                ADD_FAILURE() << zone << ": " << wall.toString(Qt::ISODate).toStdString() << " gave "
                              << got.toString(Qt::ISODateWithMs).toStdString() << ", expected "
                              << expected.toString(Qt::ISODateWithMs).toStdString();
            }
        }
    }
}
