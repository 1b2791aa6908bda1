#include "common/VersionLargerThan.h"

#include <gtest/gtest.h>

TEST(VersionLargerThan, ComparesDottedVersions)
{
    struct Case {
        const char *org, *test;
        bool larger;
    } cases[] = {
        // Later components compare like decimal fractions.
        {"1.2.4", "1.2.33", true},
        {"1.2.33", "1.2.4", false},
        {"1.10", "1.9", false},
        {"1.9", "1.10", true},
        // The first component is a whole number.
        {"2.0", "1.9", true},
        {"10.0", "9.0", true},
        {"9.0", "10.0", false},
        // A longer version is not newer than its own prefix, nor the other way round.
        {"1.2.1", "1.2", false},
        {"1.2", "1.2.1", false},
        {"1.2", "1.2", false},
        {"", "1.2", false},
        {"1.2", "", false},
        {"", "", false},
        // Text that is no number counts as 0.
        {"1.x", "1.0", false},
        {"1.1", "1.x", true},
        {"2.4.0", "2.3.99", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VersionLargerThan(c.org, c.test), c.larger) << c.org << " vs " << c.test;
}
