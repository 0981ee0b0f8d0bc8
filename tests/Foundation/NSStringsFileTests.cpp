/*
 * Feeds byte buffers to NSStringsFile::parse and checks the two ways it can end: a table, compared
 * as a whole map, or no table and an error naming the line. The helpers build the buffers, one
 * copying bytes as they are and one encoding UTF-16 in either byte order.
 */
#include "Platform/Foundation/NSStringsFile.h"

#include <gtest/gtest.h>

namespace {

NSData bytes(std::string_view text)
{
    return NSData(text.begin(), text.end());
}

// Writes a byte order mark and then two bytes per code unit: U+00E9 becomes E9 00 in little-endian
// order and 00 E9 in big-endian. A character beyond U+FFFF is already two units in the input and
// needs no special step.
NSData utf16(std::u16string_view text, bool bigEndian)
{
    NSData data = bigEndian ? NSData{0xFE, 0xFF} : NSData{0xFF, 0xFE};
    for (char16_t unit : text) {
        const auto high = static_cast<std::uint8_t>(unit >> 8);
        const auto low = static_cast<std::uint8_t>(unit & 0xFF);
        data.push_back(bigEndian ? high : low);
        data.push_back(bigEndian ? low : high);
    }
    return data;
}

} // namespace

TEST(NSStringsFile, ReadsEntriesCommentsAndEscapes)
{
    const auto table = NSStringsFile::parse(bytes(R"(
        /* A comment with "quotes" = and ; inside */
        "Plain" = "Text";
        // A line comment "Ignored" = "Yes";
        "Escapes" = "quote \" backslash \\ line\nfeed\ttab \'single\' \101";
        "Unicode" = "caf\U00e9 \u00E9 \UD83D\UDE00 \uD800 lone";
        Unquoted.Key-1 = value/with:chars;
        "KeyOnly";
        "Repeated" = "first";
        "Repeated" = "second";
        "Multi
line" = "ok";
        "Empty" = "";
    )"));
    ASSERT_TRUE(table);
    const std::map<std::string, std::string> expected{
        {"Plain", "Text"},
        {"Escapes", "quote \" backslash \\ line\nfeed\ttab 'single' A"},
        {"Unicode", "caf\xC3\xA9 \xC3\xA9 \xF0\x9F\x98\x80 \xEF\xBF\xBD lone"},
        {"Unquoted.Key-1", "value/with:chars"},
        {"KeyOnly", "KeyOnly"},
        {"Repeated", "second"},
        {"Multi\nline", "ok"},
        {"Empty", ""},
    };
    EXPECT_EQ(*table, expected);
}

TEST(NSStringsFile, ReadsEveryEncodingOfTheFormat)
{
    const std::map<std::string, std::string> expected{{"K", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"}};
    const std::u16string text = u"\"K\" = \"\u00e9t\u00e9 \U0001F600\";";
    EXPECT_EQ(NSStringsFile::parse(utf16(text, false)), expected);
    EXPECT_EQ(NSStringsFile::parse(utf16(text, true)), expected);
    EXPECT_EQ(NSStringsFile::parse(bytes("\xEF\xBB\xBF\"K\" = \"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80\";")), expected);
    // Input without entries is a valid empty table, not a failure, so the result must hold a map.
    EXPECT_EQ(NSStringsFile::parse(bytes("")), (std::map<std::string, std::string>{}));
    EXPECT_EQ(NSStringsFile::parse(bytes("/* only a comment */")), (std::map<std::string, std::string>{}));
}

TEST(NSStringsFile, BrokenTablesAreRefusedWithTheirLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"\"a\" = \"b\"\n\"c\" = \"d\";", "Line 2: \";\" expected"},
        {"\"a\" = \"b\";\n\"c\" \"d\";", "Line 2: \"=\" or \";\" expected"},
        {"\"a\" = \"unterminated;\n", "Line 2: unterminated string"},
        {"\"a\" = \"b\"; /* open", "Line 1: unterminated comment"},
        {"\"a\" = ;", "Line 1: a string expected"},
        {"\"a\" = \"\\u12G4\";", "Line 1: four hexadecimal digits expected after \\u"},
        {"= \"b\";", "Line 1: a string expected"},
        {"\"a\" = \"b\\", "Line 1: unterminated string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        NSError error;
        EXPECT_FALSE(NSStringsFile::parse(bytes(c.text), &error));
        EXPECT_EQ(error.localizedDescription, c.error);
    }
}
