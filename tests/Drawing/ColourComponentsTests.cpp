#include "OrbelGraphics/Colour/CMYKAComponents.h"
#include "OrbelGraphics/Colour/HSBAComponents.h"
#include "OrbelGraphics/Colour/HSLAComponents.h"
#include "OrbelGraphics/Colour/RGBAComponents.h"
#include "tests/Drawing/DrawingTestSupport.h"
#include "tests/Support/FileTestSupport.h"

#include <cmath>
#include <limits>

namespace {

const char* const kInvalidLength = "Invalid hex string, number of chars after '#' should be either 3, 4, 6 or 8\n";

struct HexCase {
    const char* text;
    CGFloat r, g, b, a;
};

} // namespace

TEST(RGBAComponents, ReadsTheFourHexadecimalForms)
{
    const HexCase cases[] = {
        {"#FFF", 1, 1, 1, 1},
        {"#000", 0, 0, 0, 1},
        {"#f80", 1, 8.0 / 15, 0, 1},
        {"#f808", 1, 8.0 / 15, 0, 8.0 / 15},
        {"#FF0000", 1, 0, 0, 1},
        {"#FF000080", 1, 0, 0, 128.0 / 255},
        {"#abcdef", 0xab / 255.0, 0xcd / 255.0, 0xef / 255.0, 1},
        {"#ABCDEF", 0xab / 255.0, 0xcd / 255.0, 0xef / 255.0, 1},
        // Three characters follow the "#": the scanner stops at G with 0x12.
        {"#12G", 0, 1.0 / 15, 2.0 / 15, 1},
        // The skipped space still counts: four characters follow the "#".
        {" #FFF", 0, 1, 1, 1},
        // White space between "#" and the digits is skipped, and counts too.
        {"# FFF", 0, 1, 1, 1},
        {"#FFFFFFFF", 1, 1, 1, 1},
        // The optional "0x" of the scanner counts as two of the characters.
        {"#0xAB", 0, 0, 10.0 / 15, 11.0 / 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<RGBAComponents> parsed;
        EXPECT_EQ(OrbelTest::printedBy([&] { parsed = RGBAComponents::fromHexString(c.text); }), "");
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, RGBAComponents(c.r, c.g, c.b, c.a));
    }
}

TEST(RGBAComponents, RejectsOtherTextsAndReportsOnlyAWrongLength)
{
    const struct {
        const char* text;
        bool reported;
    } cases[] = {
        {"#12345", true}, // five characters
        {"#1234567", true}, // seven
        {"#12", true}, // two
        {"FFFFFF", false}, // no "#"
        {"#", false}, // no digits
        {"", false},        {"#GGG", false}, // no hexadecimal digits
        {"x#FFF", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<RGBAComponents> parsed;
        const std::string printed = OrbelTest::printedBy([&] { parsed = RGBAComponents::fromHexString(c.text); });
        EXPECT_FALSE(parsed);
        EXPECT_EQ(printed, c.reported ? kInvalidLength : "");
    }
}

TEST(RGBAComponents, CountsUserPerceivedCharactersAfterTheHash)
{
    // "e" and a combining acute accent make one character: "#AB" + "é" has three after "#"
    // (four code points), and the scanner reads the digits A, B and e.
    const auto parsed = RGBAComponents::fromHexString("#AB\x65\xcc\x81");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, RGBAComponents(10.0 / 15, 11.0 / 15, 14.0 / 15, 1));
}

TEST(RGBAComponents, WritesUpperCaseHexadecimalTexts)
{
    const struct {
        RGBAComponents components;
        const char* text;
    } cases[] = {
        {*RGBAComponents::fromHexString("#abc"), "#AABBCC"},
        {*RGBAComponents::fromHexString("#ab12cd34"), "#AB12CD34"},
        {*RGBAComponents::fromHexString("#AABBCCFF"), "#AABBCC"},
        {RGBAComponents(0.5, 0.5, 0.5), "#7F7F7F"},
        {RGBAComponents::clear, "#00000000"},
        {RGBAComponents::white, "#FFFFFF"},
        {RGBAComponents::black, "#000000"},
        // Outside 0...1: not clamped; 1.2 gives 306, -0.5 gives -127 written as the low 32 bits.
        {RGBAComponents(1.2, 0, 0), "#1320000"},
        {RGBAComponents(-0.5, 0, 0), "#FFFFFF810000"},
        // A NaN component reads as 0; an infinite one saturates instead of overflowing.
        {RGBAComponents(std::nan(""), 0, 0), "#000000"},
        {RGBAComponents(std::numeric_limits<CGFloat>::infinity(), 0, 0), "#FFFFFFFF0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.components.hexString(), c.text);
    }
}

TEST(RGBAComponents, ByteValuesSurviveARoundTrip)
{
    for (int n = 0; n < 256; ++n) {
        char text[16];
        std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", n, 255 - n, n / 2, n);
        const auto parsed = RGBAComponents::fromHexString(text);
        ASSERT_TRUE(parsed) << text;
        const std::string expected = n == 255 ? std::string(text).substr(0, 7) : text;
        EXPECT_EQ(parsed->hexString(), expected);
    }
}

TEST(ColorComponents, ConstantsEqualityAndDescriptions)
{
    EXPECT_EQ(RGBAComponents::zero, RGBAComponents::clear);
    EXPECT_FALSE(CMYKAComponents::zero == CMYKAComponents::clear);
    EXPECT_EQ(CMYKAComponents::clear, CMYKAComponents(0, 0, 0, 1, 0));
    EXPECT_EQ(HSLAComponents::white, HSLAComponents(0, 0, 1, 1));
    EXPECT_EQ(HSBAComponents::black, HSBAComponents(0, 0, 0));
    const RGBAComponents withNaN(std::nan(""), 0, 0);
    EXPECT_FALSE(withNaN == withNaN);

    EXPECT_EQ(RGBAComponents(1, 0.5, 0).description(), "RGBA(1.0, 0.5, 0.0, 1.0)");
    EXPECT_EQ(RGBAComponents::white.description(), "RGBA(1.0, 1.0, 1.0, 1.0)");
    EXPECT_EQ(HSLAComponents(0.25, 0.5, 0.75, 0).description(), "HSLA(0.25, 0.5, 0.75, 0.0)");
    EXPECT_EQ(HSBAComponents(0.1, 0.2, 0.3).description(), "HSBA(0.1, 0.2, 0.3, 1.0)");
    EXPECT_EQ(CMYKAComponents::clear.description(), "CMYKA(0.0, 0.0, 0.0, 1.0, 0.0)");
}
