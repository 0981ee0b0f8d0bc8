// The movie's outside descriptions: the container's tags, written back by copying the streams
// into a file that replaces the target whole, and the media-information report.

#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "OrbelMovieKit/Core/Sources/Movie/MovieThumbnailer.h"
#include "Platform/MP4MetadataKit/MP4Metadata.h"
#include "Platform/MediaInfoKit/MIKMediaInfo.h"
#include "tests/Movie/MovieTestSupport.h"
#include "tests/Support/FileTestSupport.h"
#include "tests/Support/FrameIndex.h"
#include "tests/Support/SkipUnlessInstalled.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace OrbelTest;
using namespace MovieTest;
namespace fs = std::filesystem;

namespace {

// The tests write into their movies, so they work on copies and leave the shared fixtures alone.
// Without options, copy_file throws if the target exists, so each name can be used once in a
// folder.
fs::path copyOf(FixtureMovie fixture, const fs::path& folder, const std::string& name)
{
    const fs::path copy = folder / name;
    fs::copy_file(fixturePath(fixture), copy);
    return copy;
}

// The frame index at 30/25 s of a copy of an indexed fixture, shown upright.
int frame30(const fs::path& path, int clockwiseDegrees)
{
    // A new movie is made for each call, so the frame comes from the file as it is on disk now and
    // not from anything an earlier movie object has kept.
    const MovieRef movie = makeMovie(path);
    MovieThumbnailer thumbnailer(*movie);
    // At 25 frames a second, 30/25 s is 1.2 s, the time of frame 30.
    return frameIndexFromPixels(thumbnailer.imageAtAccurateTime(CMTimeMake(30, 25)), clockwiseDegrees);
}

} // namespace

TEST(MovieDescriptions, FilesThatAreNoMoviesHaveNone)
{
    const fs::path folder = freshFolder("descriptions-none");
    // The last entry is a movie made on the folder itself: a path that exists but is not a file.
    for (const MovieRef& movie :
         {missingMovie(), makeMovie(FixtureMovie::TextAsMov), makeMovie(FixtureMovie::Empty), makeMovie(folder)}) {
        EXPECT_EQ(movie->metadata(), nullptr) << movie->filename();
        // Asked again because the answer may be kept after the first call: a failed read has to
        // stay null the second time.
        EXPECT_EQ(movie->metadata(), nullptr);
    }
    EXPECT_EQ(missingMovie()->mediaInfo(), nullptr);
    EXPECT_EQ(makeMovie(folder)->mediaInfo(), nullptr);
}

TEST(MovieDescriptions, TagsAreWrittenIntoACopyOfTheStreams)
{
    const fs::path folder = freshFolder("descriptions-tags");
    // The cases vary the container by extension, the stored rotation, and a name with a space in
    // it.
    struct Case {
        FixtureMovie fixture;
        const char* name;
        int clockwiseDegrees;
    };
    for (const Case& c : {Case{FixtureMovie::Index25, "Holiday.mp4", 0}, Case{FixtureMovie::Rotated90, "Phone.mov", 90},
                          Case{FixtureMovie::Index25, "Odd name.m4v", 0}}) {
        SCOPED_TRACE(c.name);
        const fs::path source = copyOf(c.fixture, folder, c.name);
        // Read and write for the owner, read for the group. The write replaces the file with a new
        // one, which would lose this mode unless it were carried over.
        fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        const MovieRef movie = makeMovie(source);
        const auto metadata = movie->metadata();
        ASSERT_TRUE(metadata);
        // Both calls give one shared object, so tags set through it are seen by whoever asks the
        // movie again.
        EXPECT_EQ(movie->metadata(), metadata);
        // Accented letters show that the text passes through the container unharmed.
        metadata->setTag("title", "Été à Paris");
        metadata->setTag("comment", "a comment");
        // Into the movie's own file: read whole before it is replaced.
        ASSERT_TRUE(metadata->writeMetadataAtURL(movie->fileURL()));
        // Read from the file by a new object, since the one above would return the tags it was
        // just given even if nothing had been written.
        const auto reread = MP4Metadata::initWithFileURL(movie->fileURL());
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->tags().at("title"), "Été à Paris");
        EXPECT_EQ(reread->tags().at("comment"), "a comment");
        // Shows that the pictures came through the copy: the same frame is still found at the same
        // time, with the turn the fixture needs.
        EXPECT_EQ(frame30(source, c.clockwiseDegrees), 30);
        EXPECT_EQ(fs::status(source).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        // Compared with the untouched fixture. The rotated case is the one that would fail if the
        // copy dropped the stream's rotation.
        EXPECT_EQ(makeMovie(source)->orientation(), makeMovie(fixturePath(c.fixture))->orientation());
        EXPECT_EQ(makeMovie(source)->duration(), makeMovie(fixturePath(c.fixture))->duration());
    }
    // Nothing is left beside the movies.
    EXPECT_EQ(fileNames(folder), (std::vector<std::string>{"Holiday.mp4", "Odd name.m4v", "Phone.mov"}));
}

TEST(MovieDescriptions, AFailedWriteLeavesTheTargetAsItWas)
{
    const fs::path folder = freshFolder("descriptions-failures");
    // The movie is a temporary that ends with this line; the metadata is used without it from here
    // on.
    const auto metadata = makeMovie(FixtureMovie::Index25)->metadata();
    ASSERT_TRUE(metadata);
    EXPECT_FALSE(metadata->writeMetadataAtURL(fileURL(folder / "missing folder" / "out.mp4")));
    // A folder in the target's place must make the write fail, not be replaced.
    fs::create_directory(folder / "a folder.mp4");
    EXPECT_FALSE(metadata->writeMetadataAtURL(fileURL(folder / "a folder.mp4")));
    EXPECT_TRUE(fs::is_directory(folder / "a folder.mp4"));
    // A container that cannot carry the streams: the old file stays.
    writeFile(folder / "keep.gif", "old contents");
    EXPECT_FALSE(metadata->writeMetadataAtURL(fileURL(folder / "keep.gif")));
    EXPECT_EQ(readFile(folder / "keep.gif"), "old contents");
    // Just the folder and keep.gif: the failed writes left no partial file behind and did not
    // create the missing parent folder.
    EXPECT_EQ(fileNames(folder).size(), 2u);
}

TEST(MovieDescriptions, MediaInformationReportsTheStreamsInEachFormat)
{
    ORBEL_SKIP_UNLESS_INSTALLED(MIKMediaInfo::isAvailable(), "libmediainfo (movies have no media information)");
    const MovieRef movie = makeMovie(FixtureMovie::Index25);
    const auto info = movie->mediaInfo();
    ASSERT_TRUE(info);
    // The report object is made once and shared, like the tags.
    EXPECT_EQ(movie->mediaInfo(), info);
    // Each needle is a short piece of text expected in that format's report, enough to tell that
    // the right format was chosen.
    struct Case {
        MIKExportFormat format;
        const char* needle;
    };
    const fs::path folder = freshFolder("descriptions-info");
    for (const Case& c : {Case{MIKExportFormat::Text, "AVC"}, Case{MIKExportFormat::HTML, "<html"},
                          Case{MIKExportFormat::XML, "<?xml"}, Case{MIKExportFormat::JSON, "\"media\""}}) {
        const std::string report = info->reportAsFormat(c.format);
        EXPECT_NE(report.find(c.needle), std::string::npos) << c.needle << " in\n" << report.substr(0, 400);
        // The format's number is part of the name, so the four reports do not overwrite one
        // another.
        const fs::path out = folder / ("report" + std::to_string(long(c.format)));
        ASSERT_TRUE(info->writeAsFormat(c.format, fileURL(out)));
        // The file must hold the same text as the returned string, with nothing added or
        // converted.
        EXPECT_EQ(readFile(out), report);
    }
    EXPECT_FALSE(info->writeAsFormat(MIKExportFormat::Text, fileURL(folder / "no folder" / "x.txt")));
}
