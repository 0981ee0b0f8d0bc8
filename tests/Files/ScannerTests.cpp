/*
 * Runs the scan functions over an NSScanner and checks both the value read and the place where the
 * scanner stops. A scan passes over the characters to be skipped, reads as much as fits its format
 * and moves the location only on success; on failure the answer is empty and the location stays.
 * Percentages and intervals bring their own skipping rules and then restore those of the scanner.
 * Locations count UTF-8 bytes, not characters, and scans in a row each start where the last one
 * stopped.
 */
#include "OrbelFoundation/Core/Sources/Text/NSScanner+Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Scanner, Integers)
{
    struct Case {
        const char* text;
        std::optional<NSInteger> value;
        NSUInteger location; // after the scan; unchanged (0) on failure
    };
    // The location includes what was skipped: two spaces, a newline and a tab, then "-17", give 7.
    // When only blanks are found the scan fails and even the skipping is undone, so "   " stays at
    // 0.
    const Case cases[] = {
        {"42", 42, 2},
        {"  \n\t-17 rest", -17, 7},
        {"+8", 8, 2},
        {"007", 7, 3},
        {"12.5", 12, 2},
        {"x1", std::nullopt, 0},
        {"-", std::nullopt, 0},
        {"- 5", std::nullopt, 0},
        {"", std::nullopt, 0},
        {"   ", std::nullopt, 0},
        {"99999999999999999999999", NSIntegerMax, 23}, // saturates, every digit consumed
        {"-99999999999999999999999", NSIntegerMin, 24},
        {"9223372036854775807", NSIntegerMax, 19},
        {"-9223372036854775808", NSIntegerMin, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        NSScanner scanner(c.text);
        EXPECT_EQ(scanInteger(scanner), c.value);
        EXPECT_EQ(scanner.scanLocation(), c.location);
    }

    // Both values are outside 32 bits and saturate. Every digit must still be consumed, or the
    // next scan would start in the middle of a number.
    NSScanner big("3000000000 -3000000000 4294967296");
    EXPECT_EQ(scanInt(big), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(scanInt(big), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(scanLongLong(big), 4294967296LL);
    EXPECT_TRUE(big.isAtEnd());

    // The largest 64-bit value and the one after it give the same answer, so saturation cannot be
    // told from an exact read. A minus sign is refused, not wrapped round.
    NSScanner unsignedScanner("18446744073709551615 18446744073709551616 -1");
    EXPECT_EQ(scanUnsignedLongLong(unsignedScanner), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(scanUnsignedLongLong(unsignedScanner), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(scanUnsignedLongLong(unsignedScanner), std::nullopt);
}

TEST(Scanner, Hexadecimal)
{
    struct Case {
        const char* text;
        std::optional<uint32_t> value;
        NSUInteger location;
    };
    // The prefix is optional here and may be in either case. Reading ends at the first character
    // that is no hexadecimal digit, as at the "!" after six characters.
    const Case cases[] = {
        {"ff", 0xFF, 2}, {"0xFF", 0xFF, 4},      {"0X1a2B!", 0x1A2B, 6},       {" DEADBEEF", 0xDEADBEEF, 9},
        {"0x", 0, 1}, // the prefix needs a digit after it: "0" alone is read
        {"0xg", 0, 1},   {"g", std::nullopt, 0}, {"123456789", 0xFFFFFFFF, 9}, // saturates
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        NSScanner scanner(c.text);
        EXPECT_EQ(scanHexInt(scanner), c.value);
        EXPECT_EQ(scanner.scanLocation(), c.location);
    }
    NSScanner longScanner("0x123456789abcdef0");
    EXPECT_EQ(scanHexLongLong(longScanner), 0x123456789ABCDEF0ULL);

    NSScanner floats("0x1.8p3 -0x.8 0X10 12");
    // The digits are hexadecimal and the exponent is a power of two: 1.8 is 1 + 8/16 = 1.5, times
    // 2 to the 3rd gives 12. Likewise .8 is 8/16 = 0.5.
    EXPECT_EQ(scanHexDouble(floats), 12.0);
    EXPECT_EQ(scanHexFloat(floats), -0.5f);
    EXPECT_EQ(scanHexDouble(floats), 16.0);
    EXPECT_EQ(scanHexDouble(floats), std::nullopt); // the prefix is required
}

TEST(Scanner, FloatingPoint)
{
    struct Case {
        const char* text;
        std::optional<double> value;
        NSUInteger location;
    };
    // A number ends where the text stops fitting, which lets a unit follow directly: "-0.5rad"
    // leaves the scanner at 4, in front of "rad".
    const Case cases[] = {
        {"3.25", 3.25, 4},        {"-0.5rad", -0.5, 4},  {".5", 0.5, 2},         {"5.", 5.0, 2},
        {"1e3", 1000.0, 3},       {"2.5E-2x", 0.025, 6}, {"1e", 1.0, 1}, // no exponent digits: the mark is not part of the number
        {"1e+", 1.0, 1},          {"+7", 7.0, 2},        {".", std::nullopt, 0}, {"e5", std::nullopt, 0},
        {"inf", std::nullopt, 0}, {"1,5", 1.0, 1}, // "." whatever the locale
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        NSScanner scanner(c.text);
        EXPECT_EQ(scanDouble(scanner), c.value);
        EXPECT_EQ(scanner.scanLocation(), c.location);
    }

    NSScanner huge("1e999 -1e999 1e-999 1e39");
    // Too large a value becomes infinity with its sign, too small a one becomes zero, and both
    // count as successful scans. 1e39 would fit a double but exceeds the largest float, about
    // 3.4e38.
    EXPECT_EQ(scanDouble(huge), std::numeric_limits<double>::infinity());
    EXPECT_EQ(scanDouble(huge), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(scanDouble(huge), 0.0);
    EXPECT_EQ(scanFloat(huge), std::numeric_limits<float>::infinity());

    NSScanner scanner("0.1 x");
    // Starts at a value that is not in the text, so the check below proves that the scan wrote to
    // it.
    CGFloat value = 9;
    EXPECT_TRUE(scanCGFloat(scanner, value));
    EXPECT_EQ(value, 0.1);
    EXPECT_FALSE(scanCGFloat(scanner, value));
    EXPECT_EQ(value, 0.1); // untouched on failure
    EXPECT_EQ(scanCGFloat(scanner), std::nullopt);
}

TEST(Scanner, TextScans)
{
    NSScanner scanner("  Width: 12px; Height:7px");
    // The answer is the text as it stands in the scanner, not the literal asked for.
    EXPECT_EQ(scanString(scanner, "width"), "Width"); // literals ignore case by default
    EXPECT_EQ(scanString(scanner, ":"), ":");
    EXPECT_EQ(scanInteger(scanner), 12);
    EXPECT_EQ(scanCharactersFromSet(scanner, NSCharacterSet::letterCharacterSet()), "px");
    EXPECT_EQ(scanUpToString(scanner, "PX"), "; Height:7");
    // Having nothing in front of the match is a failure, not an empty string. The location stays
    // put, so the next scan still finds "px".
    EXPECT_EQ(scanUpToString(scanner, "px"), std::nullopt); // already at it
    EXPECT_EQ(scanString(scanner, "px"), "px");
    EXPECT_TRUE(scanner.isAtEnd());
    EXPECT_EQ(scanString(scanner, "x"), std::nullopt);

    NSScanner caseSensitive("Rad rad");
    caseSensitive.setCaseSensitive(true);
    // The failed scan does not move, so the next line can read the same word.
    EXPECT_EQ(scanString(caseSensitive, "rad"), std::nullopt);
    EXPECT_EQ(scanString(caseSensitive, "Rad"), "Rad");
    EXPECT_EQ(scanUpToString(caseSensitive, "RAD"), "rad"); // to the end when never found

    NSScanner words("caf\xC3\xA9 \xC3\x89T\xC3\x89;rest");
    EXPECT_EQ(scanUpToCharactersFromSet(words, NSCharacterSet::whitespaceCharacterSet()), "caf\xC3\xA9");
    // Ignoring case works beyond ASCII: the lowercase literal finds the uppercase accented word.
    EXPECT_EQ(scanString(words, "\xC3\xA9t\xC3\xA9"), "\xC3\x89T\xC3\x89");
    EXPECT_EQ(scanCharactersFromSet(words, NSCharacterSet::characterSetWithCharactersInString(";")), ";");
    // With no punctuation left, the scan takes everything to the end.
    EXPECT_EQ(scanUpToCharactersFromSet(words, NSCharacterSet::punctuationCharacterSet()), "rest");
    // An empty literal never counts as found.
    EXPECT_EQ(scanString(words, ""), std::nullopt);
}

TEST(Scanner, SkippedCharactersAndLocations)
{
    NSScanner scanner(" 1 2");
    // With nothing to skip, the leading space itself stops the integer scan.
    scanner.setCharactersToBeSkipped(std::nullopt);
    EXPECT_EQ(scanInteger(scanner), std::nullopt);
    EXPECT_EQ(scanner.scanLocation(), 0u);
    EXPECT_FALSE(scanner.isAtEnd());
    scanner.setCharactersToBeSkipped(NSCharacterSet::whitespaceCharacterSet());
    EXPECT_EQ(scanInteger(scanner), 1);
    EXPECT_EQ(scanInteger(scanner), 2);

    // Two characters of two bytes each put the "5" at byte 4 and the end at byte 5. The literal is
    // split because a hexadecimal escape takes in every hexadecimal digit after it, and "5" would
    // become part of the last one.
    NSScanner unicode("\xC3\xA9\xC3\xA9"
                      "5");
    unicode.setScanLocation(1); // inside the first character: moves to the next one
    EXPECT_EQ(unicode.scanLocation(), 2u);
    // A location past the end is brought back to the end.
    unicode.setScanLocation(99);
    EXPECT_EQ(unicode.scanLocation(), 5u);
    EXPECT_TRUE(unicode.isAtEnd());
    unicode.setScanLocation(4);
    EXPECT_EQ(scanInteger(unicode), 5);
}

TEST(Scanner, Percentages)
{
    struct Case {
        const char* text;
        std::optional<CGFloat> value;
        NSUInteger location;
    };
    // Only whole numbers are taken: in "12.5%" the integer ends at the point, where the percent
    // sign should be, so the scan fails and goes back to 0. Blanks and line breaks are allowed
    // before the number and before the sign.
    const Case cases[] = {
        {"50%", 50, 3},          {"50 %", 50, 4},        {" \n-5\n%x", -5, 6}, {"12.5%", std::nullopt, 0},
        {"50", std::nullopt, 0}, {"%", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        NSScanner scanner(c.text);
        // A set without blanks serves two ends: it shows that scanPercentage skips blanks by its
        // own rule, and "#" makes the restored set recognizable.
        const auto skipped = NSCharacterSet::characterSetWithCharactersInString("#");
        scanner.setCharactersToBeSkipped(skipped);
        EXPECT_EQ(scanPercentage(scanner), c.value);
        EXPECT_EQ(scanner.scanLocation(), c.location);
        // The scanner's own skipped characters are back whatever happened.
        ASSERT_TRUE(scanner.charactersToBeSkipped().has_value());
        EXPECT_TRUE(scanner.charactersToBeSkipped()->characterIsMember('#'));
        EXPECT_FALSE(scanner.charactersToBeSkipped()->characterIsMember(' '));
    }
}

TEST(Scanner, Angles)
{
    struct Case {
        const char* text;
        bool inRadians;
        std::optional<CGFloat> degrees; // of the answer, none when the parse fails
        NSUInteger location;
    };
    // Radians take a decimal number, degrees only a whole one. The answer is brought into one
    // turn: -90 + 360 = 270, 450 - 360 = 90, and 7 radians, more than the 6.28 of a full turn, is
    // reduced too. A wrong or missing unit fails the whole scan and gives back the number already
    // read.
    const Case cases[] = {
        {"0.5 rad", true, Angle::radiansToDegrees(0.5), 7},
        {"0.5rad", true, Angle::radiansToDegrees(0.5), 6},
        {"0.5\nRAD", true, Angle::radiansToDegrees(0.5), 7},
        {"7 rad", true, Angle::radiansToDegrees(7 - PI_2_1), 5},
        {"1 deg", true, std::nullopt, 0},
        {"rad", true, std::nullopt, 0},
        {"90 deg", false, 90, 6},
        {"-90deg", false, 270, 6},
        {"450 deg;", false, 90, 7},
        {"1.5 deg", false, std::nullopt, 0},
        {"90 rad", false, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        NSScanner scanner(c.text);
        const auto angle = c.inRadians ? scanAngleInRad(scanner) : scanAngleInDeg(scanner);
        // Must stop the test on a mismatch, since the expected value is dereferenced below.
        ASSERT_EQ(angle.has_value(), c.degrees.has_value());
        if (angle) {
            EXPECT_NEAR(angle->degrees(), *c.degrees, 1e-9);
        }
        EXPECT_EQ(scanner.scanLocation(), c.location);
    }
}

TEST(Scanner, Intervals)
{
    struct Case {
        const char* text;
        std::optional<Interval> interval;
        NSUInteger location;
    };
    // Both brackets and the comma are required, and one missing part undoes all that was read.
    // Blanks and line breaks may stand around each part: the second case ends at 11, right after
    // its closing bracket.
    const Case cases[] = {
        {"[1,2]", Interval(1, 2), 5},
        {" [ 1 ,\n 2 ] x", Interval(1, 2), 11},
        {"[2, 1]", Interval(2, 1), 6}, // kept in the order read
        {"[-0.5, 1e2]", Interval(-0.5, 100), 11},
        {"[1, 2", std::nullopt, 0},
        {"[1, 2)", std::nullopt, 0},
        {"(1, 2)", std::nullopt, 0},
        {"[1 2]", std::nullopt, 0},
        {"[, 2]", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        NSScanner scanner(c.text);
        // The scanner skips nothing by itself, so the blanks in the cases can only be passed by
        // scanInterval's own rule.
        scanner.setCharactersToBeSkipped(std::nullopt);
        const auto interval = scanInterval(scanner);
        ASSERT_EQ(interval.has_value(), c.interval.has_value());
        if (interval) {
            EXPECT_EQ(interval->min, c.interval->min);
            EXPECT_EQ(interval->max, c.interval->max);
        }
        EXPECT_EQ(scanner.scanLocation(), c.location);
        EXPECT_FALSE(scanner.charactersToBeSkipped().has_value()); // put back, whatever happened
    }

    // Items one after the other, with the scanner's own rules in between.
    NSScanner sequence("[0,1] 50% 30 deg");
    // Each scan ends right after its item, at 5, 9 and 16, and the next one passes the space in
    // between.
    EXPECT_TRUE(scanInterval(sequence).has_value());
    EXPECT_EQ(scanPercentage(sequence), 50);
    EXPECT_NEAR(scanAngleInDeg(sequence)->degrees(), 30, 1e-9);
    EXPECT_TRUE(sequence.isAtEnd());
}
