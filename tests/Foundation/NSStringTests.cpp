/*
 * Formats tables of placeholder strings with NSString::stringWithFormat and compares the whole
 * result with the expected text. The rows go from well-formed placeholders to ones that do not
 * match their arguments, and last to calls that also pass a decimal separator. The format of a row
 * is added to its failure message, so that a failing row can be told from the others.
 */
#include "Platform/Foundation/NSString.h"

#include <gtest/gtest.h>

#include <limits>

TEST(NSString, FormatsThePlatformPlaceholders)
{
    struct Case {
        const char* format;
        std::vector<NSFormatArgument> arguments;
        const char* expected;
    };
    // Integers count as 64 bits with or without a length modifier: -1 under %lu and the largest
    // NSUInteger under %u both give 18446744073709551615. %c takes a code point and writes UTF-8,
    // so 0xE9 becomes the bytes C3 A9. Widths count characters, not bytes: the two-byte character
    // under %5@ gets four spaces.
    const Case cases[] = {
        {"%@ and %@", {"one", "two"}, "one and two"},
        {"%d grabs", {12}, "12 grabs"},
        {"%ld / %lld / %i / %D", {-1, 2, 3, 4}, "-1 / 2 / 3 / 4"},
        {"%lu", {-1}, "18446744073709551615"},
        {"%u", {std::numeric_limits<NSUInteger>::max()}, "18446744073709551615"},
        {"%x %X %o %#x", {255, 255, 8, 255}, "ff FF 10 0xff"},
        {"%05d|%-4d|%+d", {42, 7, 3}, "00042|7   |+3"},
        {"%.2f %e %g", {3.14159, 1500.0, 0.0001}, "3.14 1.500000e+03 0.0001"},
        {"%.0f %%", {49.6f}, "50 %"},
        {"%c%c", {72, 0xE9}, "H\xC3\xA9"},
        {"%s", {"C text"}, "C text"},
        {"%@", {2.5}, "2.5"},
        {"%@", {NSObjectValue(NSArray{1})}, "(\n    1\n)"},
        {"%5@|%-5@|%.2@", {"\xC3\xA9", "ab", "abcdef"}, "    \xC3\xA9|ab   |ab"},
        {"%2$@ before %1$@", {"first", "second"}, "second before first"},
        {"100%% sure", {}, "100% sure"},
        {"no placeholders", {"unused"}, "no placeholders"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(NSString::stringWithFormat(c.format, c.arguments), c.expected);
    }
}

// A translation is outside input: whatever its placeholders say, only the arguments given are
// read, and a mismatch shows rather than misreads.
TEST(NSString, WrongPlaceholdersNeverReadMissingArguments)
{
    struct Case {
        const char* format;
        std::vector<NSFormatArgument> arguments;
        const char* expected;
    };
    // A placeholder that cannot be served is copied as written: "%d of %d" with the single
    // argument 3 gives "3 of %d". Too large a real stops at the largest 64-bit integer, while -1.5
    // is cut to -1 and so shows sixteen f digits under %x.
    const Case cases[] = {
        {"%d of %d", {3}, "3 of %d"},
        {"%@ %@ %@", {}, "%@ %@ %@"},
        {"%3$@", {"a", "b"}, "%3$@"},
        {"%0$@", {"a"}, "%0$@"},
        {"%s %n %p", {"a", "b", "c"}, "a %n %p"},
        {"%*d", {5, 6}, "%*d"},
        {"%.*f", {2, 1.5}, "%.*f"},
        {"%99999d", {1}, "%99999d"},
        {"trailing %", {1}, "trailing %"},
        {"%l", {1}, "%l"},
        {"%d", {"text"}, "text"}, // a text stays text
        {"%f", {2}, "2.000000"}, // an integer becomes a real
        {"%d", {2.9}, "2"}, // a real is cut toward zero
        {"%d", {1e300}, "9223372036854775807"},
        {"%x", {-1.5}, "ffffffffffffffff"},
        {"%@", {true}, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(NSString::stringWithFormat(c.format, c.arguments), c.expected);
    }
}

TEST(NSString, LocalizedFormatUsesTheDecimalSeparator)
{
    // The separator reaches %f alone: 2.5 under %@ keeps its point, and 1000 gets no grouping.
    EXPECT_EQ(NSString::stringWithFormat("%.1f s, %d, %@", {1.5, 1000, 2.5}, ","), "1,5 s, 1000, 2.5");
    EXPECT_EQ(NSString::stringWithFormat("%a", {1.0}, ","), "0x1p+0");
}
