/*
 * Checks how addresses are taken apart, put together and written as strings. File addresses are
 * tested through their paths, other schemes through their full string, and a round trip ties the
 * two forms together.
 */
#include "Platform/Foundation/NSURL.h"

#include <gtest/gtest.h>

TEST(NSURL, PathComponentsAndExtensions)
{
    struct Case {
        const char* path;
        const char* last;
        const char* extension;
        const char* withoutExtension;
        const char* parent;
    };
    // Just the last suffix is an extension, so b.tar.gz keeps b.tar. A leading dot belongs to the
    // name, which leaves .profile without an extension. Doubled and trailing slashes vanish from
    // the derived paths, and the root is its own parent.
    const Case cases[] = {
        {"/movies/clip.mov", "clip.mov", "mov", "/movies/clip", "/movies"},
        {"/movies/b.tar.gz", "b.tar.gz", "gz", "/movies/b.tar", "/movies"},
        {"/movies/.profile", ".profile", "", "/movies/.profile", "/movies"},
        {"/movies//dir/", "dir", "", "/movies/dir", "/movies"},
        {"/clip", "clip", "", "/clip", "/"},
        {"/", "/", "", "/", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const NSURL url = NSURL::fileURLWithPath(c.path, false);
        EXPECT_EQ(url.lastPathComponent(), c.last);
        EXPECT_EQ(url.pathExtension(), c.extension);
        EXPECT_EQ(url.URLByDeletingPathExtension().path(), c.withoutExtension);
        EXPECT_EQ(url.URLByDeletingLastPathComponent().path(), c.parent);
    }
}

TEST(NSURL, TheFolderOfAnAddressOfAnotherScheme)
{
    // The folder keeps its trailing slash, and query and fragment go with the removed name. An
    // address already ending in a slash moves up one level, until the root, which stays. Without a
    // path to shorten, the address comes back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"qrc:/Welcome/index.html", "qrc:/Welcome/"},
        {"qrc:/Welcome/pages/", "qrc:/Welcome/"},
        {"qrc:/index.html", "qrc:/"},
        {"qrc:/", "qrc:/"},
        {"https://example.org/a/b.html?x=1#top", "https://example.org/a/"},
        {"https://example.org/a", "https://example.org/"},
        {"https://example.org", "https://example.org"},
        {"mailto:someone@example.org", "mailto:someone@example.org"},
    };
    for (const auto& [address, folder] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(NSURL::URLWithString(address).URLByDeletingLastPathComponent().absoluteString(), folder);
    }
}

TEST(NSURL, StringFormRoundTripsPercentEncoding)
{
    // The name holds characters with a meaning in an address: a bare # would begin a fragment and
    // a bare % an escape, so they become %23 and %25.
    const NSURL url = NSURL::fileURLWithPath("/tmp/my movie #1%.mov", false);
    EXPECT_EQ(url.absoluteString(), "file:///tmp/my%20movie%20%231%25.mov");
    EXPECT_EQ(NSURL::URLWithString(url.absoluteString()), url);
    EXPECT_TRUE(NSURL::URLWithString("not a url").isEmpty());
    EXPECT_FALSE(NSURL::URLWithString("https://example.org/a").isFileURL());
    EXPECT_EQ(NSURL::URLWithString("mailto:someone@example.org").absoluteString(), "mailto:someone@example.org");
}

TEST(NSURL, AppendingComponentsAndExtensions)
{
    // The true marks a directory, which gives the string form its closing slash.
    const NSURL folder = NSURL::fileURLWithPath("/out", true);
    const NSURL file = folder.URLByAppendingPathComponent("grab").URLByAppendingPathExtension("png");
    EXPECT_EQ(file.path(), "/out/grab.png");
    EXPECT_TRUE(folder.hasDirectoryPath());
    EXPECT_EQ(folder.absoluteString(), "file:///out/");
}
