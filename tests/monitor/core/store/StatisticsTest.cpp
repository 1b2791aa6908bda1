/*
 * Checks that Statistics::GetAvg turns one row of a SampleTable into a peak, average, lull or
 * current value over a window of the newest samples. A parameterised suite puts each case's values
 * in the chosen row from column 1 and sets the Module1::Globals flags for ping translation and
 * byte display. It then compares the result and the window length that GetAvg may write back
 * through its reference argument. A second fixture checks the exceptions that arithmetic and
 * subscript failures raise. It also checks that the current value comes out as its text in the
 * default QLocale reads, and TearDown puts the system locale back.
 */
#include "monitor/core/Statistics.h"
#include "monitor/core/Module1.h"
#include "platform/runtime/Convert.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// One GetAvg call and what it must return. The fields after expected have defaults, so short brace
// lists cover the usual case, and longer ones fill them by position: {..., 12, -1, 1, false, 12.5}
// sets sampleAfter, saveNumber, translate and current.
struct AvgCase {
    const char *name;
    // Picks the statistic. In the cases, 0 gives the peak, 1 the average, 2 the lull and 3 the
    // current value, while the unknown code 7 gives 0.
    std::int16_t code;
    std::vector<std::int32_t> row; // columns 1.. of the evaluated row; the table has this many columns after 0
    // Count of filled columns, passed as GetAvg's sample count; with 0, every case that is not in
    // saved mode returns 0, the current value included.
    std::int32_t sampleCount;
    // Length of the window of newest samples; GetAvg takes it by reference and can shorten it, for
    // example 800 over 500 samples comes back as 500.
    std::int16_t sample;
    std::int32_t expected;
    std::int16_t sampleAfter = -1; // -1: unchanged
    // Row of the table that holds the samples; in these cases only row 3 is translated when ping
    // translation is on, and row 2 stays raw.
    std::int16_t saveNumber = 1;
    bool translate = false;
    // Value that code 3 returns, rounded half to even: 12.5 gives 12 and 13.5 gives 14.
    double current = 0;
    // In saved mode the window ends at location instead of at the sample count: with location 2
    // and a window of 2 it reads columns 1 and 2 (10, 40), and location 0 yields 0.
    bool saved = false;
    std::int32_t location = 0;
    // With translation on, reports the current value in bytes instead of bits: a 100 ms ping gives
    // 20 here against 156 in bits.
    bool displayBytes = false;
};

// Builds a four-row table with one column more than the row has, so column 0 stays unused and the
// samples sit at columns 1..n of the row saveNumber selects.
SampleTable table(std::int16_t saveNumber, const std::vector<std::int32_t> &row)
{
    SampleTable t(4, static_cast<int>(row.size()) + 1);
    for (std::size_t i = 0; i < row.size(); ++i)
        t.at(saveNumber, static_cast<int>(i) + 1) = row[i];
    return t;
}

// Returns count values, all of them equal to value except the last; count must be at least 1,
// since count - 1 sizes the vector.
std::vector<std::int32_t> repeated(std::int32_t value, int count, std::int32_t last)
{
    std::vector<std::int32_t> v(count - 1, value);
    v.push_back(last);
    return v;
}

class GetAvgTable : public ::testing::TestWithParam<AvgCase> {
protected:
    // PacketSize 1000 drives the translated cases. A 100 ms round trip gives 2 x 1000 / 0.1 / 1024
    // = 19.53 KB/s, shown as 20, and 200 ms gives 9.77, shown as 10. The average of {100, 0, 200}
    // is 13, because the failed 0 takes the newer 200's value: (19.53 + 9.77 + 9.77) / 3 = 13.02.
    void SetUp() override { g.PacketSize = 1000; }

    Module1::Globals g;
};

TEST_P(GetAvgTable, Computes)
{
    const AvgCase &c = GetParam();
    // GetAvg reads the translation and display flags from the globals, so each case sets them
    // before the call.
    g.PingTranslate = c.translate ? 1 : 0;
    g.DisplayBytes = c.displayBytes;
    const SampleTable t = table(c.saveNumber, c.row);
    // Local copy, because GetAvg may rewrite the window length through this reference.
    std::int16_t sample = c.sample;
    EXPECT_EQ(Statistics::GetAvg(g, c.code, c.current, t, c.saveNumber, sample, c.sampleCount, c.saved, c.location),
              c.expected);
    // A sampleAfter of -1 means the window length must come back as it went in.
    EXPECT_EQ(sample, c.sampleAfter < 0 ? c.sample : c.sampleAfter);
}

// Peak 40, average (10+40+20+30)/4 = 25 and lull 10; the newest two, 20 and 30, give 30, 25 and
// 20.
const std::vector<std::int32_t> Four = {10, 40, 20, 30};
// After a flush: columns 1 and 2 hold the new fill, 3 to 5 the end of the previous one.
const std::vector<std::int32_t> Refilled = {50, 60, 3, 4, 5};

// Worked cases. Refilled with count 2 and window 4 reads columns 2 and 1, then 5 and 4, that is
// 60, 50, 5, 4. That gives peak 60, average 119/4 = 29.75, shown as 30, and lull 4. repeated(3,
// 50, 26) sums to 173 and 173/50 = 3.46, rounded to 3.5 and then to 4. repeated(2, 50, 25) gives
// 2.46, then 2.5, then 2 by half to even. A window of -3 leaves the peak at 0 and the lull at its
// start of 32000.
INSTANTIATE_TEST_SUITE_P(
    Statistics, GetAvgTable,
    ::testing::Values(AvgCase{"EmptyBufferPeak", 0, Four, 0, 4, 0}, AvgCase{"EmptyBufferAverage", 1, Four, 0, 4, 0},
                      AvgCase{"EmptyBufferLull", 2, Four, 0, 4, 0},
                      AvgCase{"EmptyBufferCurrent", 3, Four, 0, 4, 0, -1, 1, false, 77.0},
                      AvgCase{"SavedFirstRowCurrent", 3, Four, 4, 4, 0, -1, 1, false, 77.0, true, 0},
                      AvgCase{"PeakOfFour", 0, Four, 4, 4, 40}, AvgCase{"AverageOfFour", 1, Four, 4, 4, 25},
                      AvgCase{"LullOfFour", 2, Four, 4, 4, 10}, AvgCase{"PeakOfNewestTwo", 0, Four, 4, 2, 30},
                      AvgCase{"AverageOfNewestTwo", 1, Four, 4, 2, 25}, AvgCase{"LullOfNewestTwo", 2, Four, 4, 2, 20},
                      AvgCase{"LullAtOrAbove32000", 2, {32000, 40000, 32001}, 3, 3, 32000},
                      AvgCase{"Average8Point4", 1, {7, 10, 8, 9, 8}, 5, 5, 8},
                      AvgCase{"Average3Point46RoundsTwice", 1, repeated(3, 50, 26), 50, 50, 4},
                      AvgCase{"Average2Point46RoundsToEven", 1, repeated(2, 50, 25), 50, 50, 2},
                      AvgCase{"WindowLongerThanBuffer", 0, repeated(1, 500, 9), 500, 800, 9, 500},
                      AvgCase{"UnknownCode", 7, Four, 4, 4, 0}, AvgCase{"NegativeWindowPeak", 0, Four, 4, -3, 0},
                      AvgCase{"NegativeWindowLull", 2, Four, 4, -3, 32000},
                      AvgCase{"CurrentHalfToEven", 3, Four, 4, 4, 12, -1, 1, false, 12.5},
                      AvgCase{"CurrentHalfToEvenUp", 3, Four, 4, 4, 14, -1, 1, false, 13.5},
                      AvgCase{"SavedModeUsesItsLocation", 0, Four, 1, 2, 40, -1, 1, false, 0, true, 2},
                      AvgCase{"SavedModeCurrent", 3, Four, 0, 2, 9, -1, 1, false, 9.2, true, 3},
                      // The window reaching below column 1 continues with the previous fill's newest samples.
                      AvgCase{"RefilledPeak", 0, Refilled, 2, 4, 60}, AvgCase{"RefilledAverage", 1, Refilled, 2, 4, 30},
                      AvgCase{"RefilledLull", 2, Refilled, 2, 4, 4},
                      AvgCase{"ReadBackTableStartIsZero", 2, {8, 9, 0, 0}, 2, 4, 0, -1, 1, false, 0, true, 2},
                      // Ping translated: PacketSize 1000, 100 ms gives 19.53 KB/s.
                      AvgCase{"TranslatedPeak", 0, {100, 0, 200}, 3, 3, 20, -1, 3, true},
                      AvgCase{"TranslatedPeakIgnoresFailures", 0, {0, 0, 200}, 3, 3, 10, -1, 3, true},
                      AvgCase{"TranslatedAverageRepeatsNewerValue", 1, {100, 0, 200}, 3, 3, 13, -1, 3, true},
                      AvgCase{"TranslatedLull", 2, {100, 200}, 2, 2, 10, -1, 3, true},
                      AvgCase{"TranslatedLullNewestFailed", 2, {100, 200, 0}, 3, 3, 0, -1, 3, true},
                      AvgCase{"TranslatedLullOlderFailed", 2, {100, 0, 200}, 3, 3, 10, -1, 3, true},
                      AvgCase{"TranslatedCurrentBits", 3, Four, 4, 4, 156, -1, 3, true, 100.0},
                      AvgCase{"TranslatedCurrentBytes", 3, Four, 4, 4, 20, -1, 3, true, 100.0, false, 0, true},
                      AvgCase{"TranslatedCurrentFailed", 3, Four, 4, 4, 0, -1, 3, true, 0.0},
                      AvgCase{"OnlyThePingRowIsTranslated", 0, {100, 0, 200}, 3, 3, 200, -1, 2, true},
                      AvgCase{"PingRowPlainWhenOff", 0, {100, 0, 200}, 3, 3, 200, -1, 3, false}),
    [](const ::testing::TestParamInfo<AvgCase> &info) { return std::string(info.param.name); });

// Fixture for failures and locales; its globals keep their defaults, and TearDown restores the
// system locale so that a locale set by one test does not reach the next.
class GetAvgErrors : public ::testing::Test {
protected:
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    Module1::Globals g;
};

TEST_F(GetAvgErrors, ArithmeticFailuresReachTheCaller)
{
    const SampleTable t = table(1, Four);
    std::int16_t none = 0;
    // A window of 0 samples makes the average divide by zero, which reaches the caller as
    // std::overflow_error, while the peak of an empty window is just 0.
    EXPECT_THROW(Statistics::GetAvg(g, 1, 0, t, 1, none, 4), std::overflow_error);
    EXPECT_EQ(Statistics::GetAvg(g, 0, 0, t, 1, none, 4), 0);

    const std::int32_t big = std::numeric_limits<std::int32_t>::max();
    std::int16_t two = 2;
    // INT32_MAX + 1 overflows the sum behind the average.
    EXPECT_THROW(Statistics::GetAvg(g, 1, 0, table(1, {big, 1}), 1, two, 2), std::overflow_error);

    g.PingTranslate = 1;
    // With translation on row 3 and PacketSize 16384, translating these pings overflows, and the
    // error is passed on instead of returning a wrapped number.
    g.PacketSize = 16384;
    std::int16_t four = 4;
    EXPECT_THROW(Statistics::GetAvg(g, 0, 0, table(3, Four), 3, four, 4), std::overflow_error);
    EXPECT_EQ(Statistics::GetAvg(g, 0, 0, table(3, {0, 0}), 3, two, 2), 0) << "no round trip, nothing to translate";
}

TEST_F(GetAvgErrors, ACountBeyondTheBufferIsASubscriptError)
{
    std::int16_t sample = 2;
    // A count of 5 over a table whose columns run 0..4 reaches past the last column, so
    // std::out_of_range is thrown instead of reading beyond it.
    EXPECT_THROW(Statistics::GetAvg(g, 0, 0, table(1, Four), 1, sample, 5), std::out_of_range);
}

TEST_F(GetAvgErrors, TheCurrentValueKeepsOnlyItsWholePartWhereTheSeparatorIsAComma)
{
    std::int16_t sample = 4;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Under a comma-separator locale 12.7 yields 12, and under a point locale it yields 13: the
    // value goes through its locale text before it becomes a whole number.
    EXPECT_EQ(Statistics::GetAvg(g, 3, 12.7, table(1, Four), 1, sample, 4), 12);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(Statistics::GetAvg(g, 3, 12.7, table(1, Four), 1, sample, 4), 13);
    // 123456.7 shows that the number is not cut short at a thousands position.
    EXPECT_EQ(Statistics::GetAvg(g, 3, 123456.7, table(1, Four), 1, sample, 4), 123457);
}

// The current value is read as the display reads it, through its text in the
// user's number format (a failure to read it is empty here). Whatever way
// GetAvg takes, it must come to the same number, or fail alike.
std::optional<std::int32_t> readThroughText(double value)
{
    // Formats with up to 15 significant digits and no group separators, then parses the text back
    // with vb::Val and converts it with vb::ToLong; 1234568.500000003 formats as 1234568.5 and so
    // is read as a half.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return vb::ToLong(vb::Val(locale.toString(value, 'g', 15)));
}

TEST_F(GetAvgErrors, TheCurrentValueIsTheWholeNumberItsTextShowsInEveryNumberFormat)
{
    // Halves either side and exactly, values the text's 15 digits round onto
    // a half or a whole number (1234568.500000003 shows as "1234568.5"), negatives,
    // tiny and huge values that the text shows with an exponent, and no number.
    const double values[] = {0,
                             -0.0,
                             0.5,
                             1.5,
                             2.5,
                             -0.5,
                             -1.5,
                             -2.5,
                             12.7,
                             -12.7,
                             12.4,
                             99.95,
                             123456.7,
                             -123456.5,
                             std::nextafter(2.5, 3.0),
                             std::nextafter(2.5, 2.0),
                             std::nextafter(3.5, 3.0),
                             std::nextafter(-2.5, -3.0),
                             std::nextafter(13.0, 12.0),
                             std::nextafter(-13.0, -12.0),
                             1234568.500000003,
                             1234567.499999997,
                             -1234568.500000003,
                             1234568.999999997,
                             -1234568.999999997,
                             12.500001,
                             12.499999,
                             12.99999,
                             0.1,
                             0.0001,
                             0.00005,
                             -0.00005,
                             1e-300,
                             2147483647.4,
                             2147483647.5,
                             -2147483648.4,
                             -2147483648.5,
                             2147483648.0,
                             3e9,
                             1e15,
                             1e20,
                             -1e20,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    // A point, a comma, a minus that is no '-' (Swedish), digits that are not ASCII (Arabic).
    const QLocale locales[] = {QLocale::c(),
                               QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale(QLocale::German, QLocale::Germany),
                               QLocale(QLocale::Swedish, QLocale::Sweden),
                               QLocale(QLocale::Arabic, QLocale::Egypt),
                               QLocale(QLocale::French, QLocale::Switzerland)};
    // These checks make sure that the Swedish and Arabic locales really bring a minus that is not
    // '-' and digits that are not ASCII; otherwise the loop would cover less than its list says.
    ASSERT_NE(QLocale(QLocale::Swedish, QLocale::Sweden).negativeSign(), "-");
    ASSERT_NE(QLocale(QLocale::Arabic, QLocale::Egypt).zeroDigit(), "0");
    // Window of 4 over the four samples; code 3 ignores the samples and reads only the current
    // value.
    std::int16_t sample = 4;
    for (const QLocale &locale : locales) {
        QLocale::setDefault(locale);
        for (const double value : values) {
            // The expected value is whatever the text path yields, so GetAvg is held to that
            // rather than to rounding the double directly.
            const std::optional<std::int32_t> expected = readThroughText(value);
            std::optional<std::int32_t> got;
            // An overflow_error leaves got empty, so a value that the text path also fails on
            // compares as equal.
            try {
                got = Statistics::GetAvg(g, 3, value, table(1, Four), 1, sample, 4);
            } catch (const std::overflow_error &) {
            }
            // The message names the locale and the value, so a failure shows which of the many
            // combinations broke.
            EXPECT_EQ(expected, got) << locale.name().toStdString() << " " << value;
        }
    }
}

} // namespace
