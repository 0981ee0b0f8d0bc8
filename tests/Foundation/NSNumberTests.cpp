/*
 * Checks that numbers of different kinds compare by exact value and that conversions have a
 * defined result for extreme values, infinities and NaN. Both tests run through tables, chosen
 * around the places where integers and doubles stop matching.
 */
#include "Platform/Foundation/NSNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr auto int64Max = std::numeric_limits<NSInteger>::max();
constexpr auto int64Min = std::numeric_limits<NSInteger>::min();
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

} // namespace

TEST(NSNumber, ComparesByValueAcrossKinds)
{
    struct Case {
        NSNumber a;
        NSNumber b;
        int expected; // -1, 0, 1
    };
    // Turning the integer into a double first would make int64Max equal to 2^63, and cutting the
    // double to an integer would make 2 equal to 2.5; both are ruled out here. NaN equals itself
    // and sorts below everything else, even minus infinity, so sorting has a fixed order.
    const Case cases[] = {
        {true, 1, 0},
        {false, 0.0, 0},
        {2, 2.0, 0},
        {2, 2.5, -1},
        {-2, -2.5, 1},
        {0.0, -0.0, 0},
        {int64Max, 9223372036854775807.0, -1}, // the double is 2^63, one more than the integer
        {int64Min, -9223372036854775808.0, 0},
        {int64Min, -inf, 1},
        {notANumber, notANumber, 0}, // equality stays an equivalence
        {notANumber, -inf, -1},
        {3, notANumber, 1},
        {NSNumber(std::uint64_t(18446744073709551615ull)), int64Max, 0}, // unsigned saturates
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.stringValue() + " vs " + c.b.stringValue());
        const auto order = c.a.compare(c.b);
        EXPECT_EQ(order < 0 ? -1 : order > 0 ? 1 : 0, c.expected);
        // Swapping the sides must give the opposite sign, and `==` must agree with an order of 0.
        const auto reverse = c.b.compare(c.a);
        EXPECT_EQ(reverse < 0 ? -1 : reverse > 0 ? 1 : 0, -c.expected);
        EXPECT_EQ(c.a == c.b, c.expected == 0);
    }
}

TEST(NSNumber, ConversionsAreDefinedForEveryValue)
{
    struct Case {
        NSNumber number;
        NSInteger integer;
        bool boolean;
        const char* text;
    };
    // Reals are cut towards zero and clamped to the integer range. The boolean asks whether the
    // number itself is zero: 0.4 is true though its integer is 0, and NaN is true as well. Text
    // has as many digits as needed to get the same double back, so 2.9 stays short while 0.1 + 0.2
    // needs 17.
    const Case cases[] = {
        {2.9, 2, true, "2.9"},
        {-2.9, -2, true, "-2.9"},
        {0.4, 0, true, "0.4"},
        {1e300, int64Max, true, "1e+300"},
        {-1e300, int64Min, true, "-1e+300"},
        {inf, int64Max, true, "inf"},
        {-inf, int64Min, true, "-inf"},
        {notANumber, 0, true, "nan"},
        {0.0, 0, false, "0"},
        {true, 1, true, "1"},
        {false, 0, false, "0"},
        {5, 5, true, "5"},
        {-7, -7, true, "-7"},
        {0.1 + 0.2, 0, true, "0.30000000000000004"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.number.integerValue(), c.integer);
        EXPECT_EQ(c.number.boolValue(), c.boolean);
        EXPECT_EQ(c.number.stringValue(), c.text);
    }
    // Reading -1 as unsigned wraps round to the largest value, whereas building a number from a
    // too large unsigned value saturates.
    EXPECT_EQ(NSNumber(-1).unsignedIntegerValue(), std::numeric_limits<NSUInteger>::max());
    EXPECT_EQ(NSNumber(true).doubleValue(), 1.0);
    EXPECT_TRUE(NSNumber(true).isBoolean());
    EXPECT_TRUE(NSNumber(3u).isInteger());
    // The kind follows the type given, not the value: 3.0f stays real though it is whole.
    EXPECT_TRUE(NSNumber(3.0f).isReal());
}
