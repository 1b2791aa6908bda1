/*
 * Compares two regions by the area they cover rather than by their rectangles, and on a mismatch
 * lists the rectangles only one side has.
 */
#pragma once

#include <QRegion>
#include <QString>

#include <gtest/gtest.h>

namespace testsupport {

// Regions compared by area, with the differing part named on failure.
inline ::testing::AssertionResult SameRegion(const QRegion &actual, const QRegion &expected)
{
    const QRegion extra = actual.subtracted(expected);
    const QRegion missing = expected.subtracted(actual);
    // Both differences are empty exactly when the areas match, however each region splits them.
    if (extra.isEmpty() && missing.isEmpty())
        return ::testing::AssertionSuccess();
    // Prints each rectangle as position and size, e.g. " (2,3 10x5)".
    auto rects = [](const QRegion &region) {
        QString text;
        for (const QRect &r : region)
            text += QString(" (%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        return text.toStdString();
    };
    return ::testing::AssertionFailure() << "extra:" << rects(extra) << " missing:" << rects(missing);
}

} // namespace testsupport
