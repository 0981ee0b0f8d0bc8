#include "OrbelGraphics/Media/CMFormatDescription+Media.h"
#include "OrbelGraphics/Media/CMSampleBuffer+Media.h"
#include "tests/Media/MovieBoxes.h"
#include "tests/Support/FileTestSupport.h"
#include "tests/Support/Fixtures.h"
#include "tests/Support/Process.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

using namespace OrbelTest;
using namespace MediaTest;

namespace {

// The bytes of a QuickTime movie of 64 x 48 pixels whose picture track's sample entry ends with
// a clean aperture box of the eight numbers (width, height, horizontal and vertical offset, each
// a numerator and a denominator). The movie data comes before the header, so no sample offset
// moves.
std::string movieBytesWithCleanAperture(const std::filesystem::path& folder, const std::string& name,
                                        const std::array<std::int32_t, 8>& clap)
{
    const auto plain = folder / ("plain-" + name);
    const ProcessResult made =
        runProcess({ffmpegExecutable().string(), "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=5",
                    "-frames:v", "3", "-c:v", "mpeg4", plain.string()});
    EXPECT_TRUE(made.succeeded()) << made.standardError;
    std::string bytes = readFile(plain);
    const std::size_t moov = findBox(bytes, 0, bytes.size(), "moov");
    EXPECT_GT(moov, findBox(bytes, 0, bytes.size(), "mdat"));
    // moov, trak, mdia, minf, stbl, stsd and its first entry, each of which grows by the new box.
    std::vector<std::size_t> parents{moov};
    for (const char* type : {"trak", "mdia", "minf", "stbl", "stsd"}) {
        const std::size_t parent = parents.back();
        parents.push_back(findBox(bytes, parent + 8, parent + bigEndian(bytes, parent), type));
    }
    const std::size_t entry = parents.back() + 16; // after stsd's header, version, flags and count
    parents.push_back(entry);
    std::string box(40, '\0');
    putBigEndian(box, 0, 40);
    box.replace(4, 4, "clap");
    for (std::size_t i = 0; i < clap.size(); ++i)
        putBigEndian(box, 8 + 4 * i, std::uint32_t(clap[i]));
    bytes.insert(entry + bigEndian(bytes, entry), box);
    for (const std::size_t parent : parents)
        putBigEndian(bytes, parent, bigEndian(bytes, parent) + 40);
    return bytes;
}

std::filesystem::path movieWithCleanAperture(const std::filesystem::path& folder, const std::string& name,
                                             const std::array<std::int32_t, 8>& clap)
{
    const auto path = folder / name;
    writeFile(path, movieBytesWithCleanAperture(folder, name, clap));
    return path;
}

} // namespace

TEST(FormatDescription, TheCleanApertureComesFromTheMovieFile)
{
    const auto folder = freshFolder("apertures");
    // 40 x 30, its centre 4 pixels right of the picture's and 2 pixels up.
    const auto movie = movieWithCleanAperture(folder, "clap.mov", {40, 1, 60, 2, 4, 1, -2, 1});
    const auto description = CMVideoFormatDescriptionCreateForMovieFile(fileURL(movie));
    ASSERT_TRUE(description);
    EXPECT_EQ(CMFormatDescriptionGetMediaType(description), kCMMediaType_Video);
    EXPECT_EQ(CMVideoFormatDescriptionGetDimensions(description).width, 64);
    EXPECT_EQ(CMVideoFormatDescriptionGetDimensions(description).height, 48);
    EXPECT_EQ(aperture(description), CGRectMake(16, 11, 40, 30));
    EXPECT_EQ(flippedAperture(description), CGRectMake(16, 7, 40, 30));

    // A sample of the track hands the same description on.
    const CMSampleBuffer sample(CMTimeMake(1, 5), CMTimeMake(1, 5), description);
    EXPECT_EQ(formatDescription(sample), description);
    EXPECT_FALSE(formatDescription(CMSampleBuffer(CMTimeMake(0, 5), CMTimeMake(1, 5), nullptr)));
    EXPECT_FALSE(CMSampleBufferGetFormatDescription(nullptr));

    // A damaged box (a zero denominator) leaves the whole picture.
    const auto damaged = CMVideoFormatDescriptionCreateForMovieFile(
        fileURL(movieWithCleanAperture(folder, "zero.mov", {40, 0, 30, 1, 0, 1, 0, 1})));
    ASSERT_TRUE(damaged);
    EXPECT_EQ(aperture(damaged), CGRectMake(0, 0, 64, 48));
}

TEST(FormatDescription, WithoutACleanApertureTheWholePictureIsSeen)
{
    for (const auto& [movie, width, height] :
         {std::tuple{FixtureMovie::Index25, 320, 240}, std::tuple{FixtureMovie::OddSize, 161, 91}}) {
        SCOPED_TRACE(width);
        const auto description = CMVideoFormatDescriptionCreateForMovieFile(fileURL(fixturePath(movie)));
        ASSERT_TRUE(description);
        EXPECT_EQ(aperture(description), CGRectMake(0, 0, width, height));
        EXPECT_EQ(flippedAperture(description), CGRectMake(0, 0, width, height));
    }
    for (const auto movie :
         {FixtureMovie::AudioOnly, FixtureMovie::CoverArt, FixtureMovie::TextAsMov, FixtureMovie::Empty})
        EXPECT_FALSE(CMVideoFormatDescriptionCreateForMovieFile(fileURL(fixturePath(movie))));
    EXPECT_FALSE(CMVideoFormatDescriptionCreateForMovieFile(NSURL::URLWithString("https://example.org/a.mov")));
    EXPECT_EQ(aperture(nullptr), CGRectZero);
}

TEST(FormatDescription, ApertureValuesAreKeptToThePicture)
{
    struct Row {
        CMCleanAperture given;
        CGRect expected; // origin at the bottom left of a 100 x 50 picture
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {{100, 50, 0, 0}, CGRectMake(0, 0, 100, 50)},  {{50.5, 20, 0, 0}, CGRectMake(24.75, 15, 50.5, 20)},
        {{60, 40, 30, 10}, CGRectMake(50, 0, 50, 35)}, // partly outside: what is inside
        {{20, 20, 200, 0}, CGRectMake(0, 0, 100, 50)}, // wholly outside
        {{0, 20, 0, 0}, CGRectMake(0, 0, 100, 50)}, // no width
        {{-20, 20, 0, 0}, CGRectMake(0, 0, 100, 50)},  {{nan, 20, 0, 0}, CGRectMake(0, 0, 100, 50)},
        {{20, 20, nan, 0}, CGRectMake(0, 0, 100, 50)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.given.width);
        EXPECT_EQ(aperture(CMVideoFormatDescriptionCreate({100, 50}, row.given)), row.expected);
    }
    EXPECT_FALSE(CMVideoFormatDescriptionCreate({0, 50}));
}

// A header padded with empty boxes and empty tracks before its picture track, as a hostile file
// may be (FFmpeg opens it as usual): each box is read at most once on the way to the clean
// aperture, and never more than a fixed number of them in all, which leaves the whole picture.
TEST(FormatDescription, AHeaderFullOfEmptyBoxesIsWalkedOnce)
{
    const auto folder = freshFolder("padded");
    struct Row {
        std::uint32_t emptyBoxes;
        std::uint32_t emptyTracks;
        bool apertureRead; // false: more boxes than any walk reads
    };
    // FFmpeg opens movies of up to 1000 tracks.
    const Row rows[] = {{99000, 100, true}, {0, 900, true}, {400000, 10, false}};
    const std::string plain = movieBytesWithCleanAperture(folder, "plain.mov", {40, 1, 60, 2, 4, 1, -2, 1});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.emptyBoxes);
        std::string bytes = plain;
        const std::size_t moov = findBox(bytes, 0, bytes.size(), "moov");
        const std::size_t mvhd = findBox(bytes, moov + 8, moov + bigEndian(bytes, moov), "mvhd");
        std::string padding;
        for (const auto& [count, type] : {std::pair{row.emptyBoxes, "free"}, std::pair{row.emptyTracks, "trak"}})
            for (std::uint32_t i = 0; i < count; ++i)
                padding += std::string("\0\0\0\x08", 4) + type;
        bytes.insert(mvhd + bigEndian(bytes, mvhd), padding);
        putBigEndian(bytes, moov, bigEndian(bytes, moov) + std::uint32_t(padding.size()));
        const auto movie = folder / "padded.mov";
        writeFile(movie, bytes);

        const CMMovieFileCleanAperture found = CMCleanApertureOfMovieFile(movie.string());
        EXPECT_LE(found.boxesRead, std::size_t(row.emptyBoxes) + row.emptyTracks + 100);
        EXPECT_EQ(found.aperture.has_value(), row.apertureRead);
        const auto description = CMVideoFormatDescriptionCreateForMovieFile(fileURL(movie));
        ASSERT_TRUE(description);
        EXPECT_EQ(aperture(description), row.apertureRead ? CGRectMake(16, 11, 40, 30) : CGRectMake(0, 0, 64, 48));
    }
}
