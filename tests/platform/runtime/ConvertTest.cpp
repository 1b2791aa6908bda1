/*
 * Checks the number conversions directly against fixed expectations: half-to-even rounding,
 * lenient and strict reading of text, range-checked typed conversions, boolean reading and number
 * formatting. No test shares state with another.
 */
#include "platform/runtime/Convert.h"

#include <gtest/gtest.h>

using namespace vb;

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. A half is judged on the decimal as
// written, so 0.35 and 1.15 round up to 0.4 and 1.2 even though their binary doubles fall just
// below the half.
TEST(Convert, RoundingTakesHalvesToTheEvenNeighbour)
{
    struct Case {
        double value;
        int decimals;
        double expected;
    } cases[] = {{2.5, 0, 2},    {3.5, 0, 4},        {-2.5, 0, -2},  {0.25, 1, 0.2},          {0.35, 1, 0.4},
                 {1.15, 1, 1.2}, {1024.04, 1, 1024}, {2.4999, 0, 2}, {1234.0 / 1000, 1, 1.2}, {56.6, 1, 56.6}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(c.expected, RoundHalfEven(c.value, c.decimals)) << c.value << " to " << c.decimals;
}

// Val reads as far as a number goes, so "12abc" gives 12, and "abc" or "" give 0. "1e3" reads as 1
// leniently, yet StrictNumber accepts it whole.
TEST(Convert, LenientAndStrictReads)
{
    struct Case {
        const char *text;
        double lenient;
        bool strictOk;
    } cases[] = {{" 2", 2, true},           {"-1", -1, true}, {"12abc", 12, false}, {"abc", 0, false}, {"", 0, false},
                 {"  3.75 K", 3.75, false}, {"1e3", 1, true}, {".5", 0.5, true},    {"-", 0, false}};
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(c.lenient, Val(c.text)) << c.text;
        EXPECT_EQ(c.strictOk, StrictNumber(c.text).has_value()) << c.text;
    }
}

// Text is rounded half to even before the range check: "2.5" gives 2. The range is 16 bits for
// ToInteger and 32 for ToLong.
TEST(Convert, TypedConversionsRejectWhatDoesNotFit)
{
    EXPECT_EQ(std::int16_t(2), ToInteger(QString("2.5")));
    EXPECT_EQ(std::int16_t(4), ToInteger(QString("3.5")));
    EXPECT_EQ(std::int16_t(-32768), ToInteger(QString("-32768")));
    EXPECT_FALSE(ToInteger(QString("32768")));
    EXPECT_FALSE(ToInteger(QString("1x")));
    EXPECT_EQ(std::int32_t(2147483647), ToLong(QString("2147483647")));
    EXPECT_FALSE(ToLong(QString("2147483648")));
    EXPECT_FLOAT_EQ(0.5f, *ToSingle(QString(" 0.5 ")));
    EXPECT_FALSE(ToSingle(QString("1e40")));
}

// Words match in any letter case; any nonzero number is true.
TEST(Convert, BooleanWordsAndNumbers)
{
    struct Case {
        const char *text;
        std::optional<bool> expected;
    } cases[] = {{"True", true}, {"false", false}, {"TRUE", true},        {"0", false},
                 {"1", true},    {"-1", true},     {"yes", std::nullopt}, {"", std::nullopt}};
    for (const Case &c : cases)
        EXPECT_EQ(c.expected, ToBoolean(c.text)) << c.text;
}

// SignedText puts a space before a number that is not negative.
TEST(Convert, NumberTexts)
{
    EXPECT_EQ("1024", NumText(1024.0));
    EXPECT_EQ("12.5", NumText(12.5));
    EXPECT_EQ("0.1", NumText(0.1f));
    EXPECT_EQ("0", NumText(-0.0));
    EXPECT_EQ("1000000000000", NumText(1e12));
    EXPECT_EQ(" 2", SignedText(2));
    EXPECT_EQ(" 0", SignedText(0));
    EXPECT_EQ("-1", SignedText(-1));
    EXPECT_EQ("True", BoolText(true));
}

// NumText never switches to exponent form, even at 1e-16 or 1e21.
TEST(Convert, ExtremeValues)
{
    EXPECT_EQ("0.0001", NumText(0.0001f));
    EXPECT_EQ("0.00001", NumText(1e-5f));
    EXPECT_EQ("0.0000000000000001", NumText(1e-16));
    EXPECT_EQ("1000000000000000000000", NumText(1e21));
    EXPECT_DOUBLE_EQ(200000000000001.0, RoundHalfEven(200000000000001.0));
    EXPECT_DOUBLE_EQ(1000000000000.1, RoundHalfEven(1000000000000.147, 1));
    EXPECT_DOUBLE_EQ(2.68, RoundHalfEven(2.675, 2));
}
