/*
 * Checks which texts and paths NSURL accepts, with an empty URL as the sign of refusal, and how a
 * resource path turns into a qrc URL and back.
 */
#include "Platform/Foundation/NSURL.h"

#include <gtest/gtest.h>

TEST(NSURLText, OnlyValidURLTextsMakeAURL)
{
    struct Case {
        const char* text;
        bool valid;
    };
    // A scheme starts with a letter and may go on with digits, "+", "-" and ".". Spaces, angle
    // brackets, control characters and bytes beyond ASCII must be escaped, and a percent sign
    // needs two hexadecimal digits, so %2 and %zz fail.
    const Case cases[] = {
        {"https://example.org/a?b=c#d", true},
        {"mailto:someone@example.org", true},
        {"macappstore://itunes.apple.com/app/id1", true},
        {"https://example.org/a%20b", true},
        {"x-scheme+1.0:rest", true},
        {"", false},
        {"no scheme", false},
        {":missing", false},
        {"1http://example.org", false},
        {"ht tp://example.org", false},
        {"https://example.org/a b", false},
        {"https://example.org/\xC3\xA9", false},
        {"https://example.org/<tag>", false},
        {"https://example.org/%zz", false},
        {"https://example.org/%2", false},
        {"https://example.org/\x01", false},
        {"file:///x/a%20b", true},
        {"file:///x/a%00b", false}, // the system would open "/x/a"
        {"file:///x/%00", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(!NSURL::URLWithString(c.text).isEmpty(), c.valid);
    }
}

TEST(NSURLText, ResourceURLsRoundTrip)
{
    const NSURL url = NSURL::resourceURLWithPath(":/Kadrix/Welcome HTML/index.html");
    EXPECT_EQ(url.absoluteString(), "qrc:/Kadrix/Welcome%20HTML/index.html");
    EXPECT_FALSE(url.isFileURL());
    EXPECT_EQ(url.resourcePath(), ":/Kadrix/Welcome HTML/index.html");
    EXPECT_EQ(NSURL::URLWithString(url.absoluteString()), url);
    // A URL of another scheme has no resource path, and neither has a qrc URL whose %00 would
    // decode to a NUL.
    EXPECT_EQ(NSURL::URLWithString("https://example.org").resourcePath(), "");
    EXPECT_EQ(NSURL::fileURLWithPath("/tmp/x", false).resourcePath(), "");
    EXPECT_EQ(NSURL::URLWithString("qrc:/Kadrix/a%00b").resourcePath(), "");
}

TEST(NSURLText, APathHoldingANulMakesNoURL)
{
    using namespace std::literals;
    // The s suffix keeps the bytes after the NUL. A plain literal would end at "/x/a", a valid
    // path, and the check would test nothing.
    EXPECT_TRUE(NSURL::fileURLWithPath("/x/a\0b"s, false).isEmpty());
    EXPECT_TRUE(NSURL::fileURLWithPath("/x/a\0b"s).isEmpty());
    EXPECT_TRUE(NSURL::fileURLWithPath("/x", true).URLByAppendingPathComponent("a\0b"s).isEmpty());
}
