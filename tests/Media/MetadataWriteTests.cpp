#include "Platform/MP4MetadataKit/MP4Metadata.h"
#include "tests/Media/MovieBoxes.h"
#include "tests/Support/FileTestSupport.h"
#include "tests/Support/Fixtures.h"
#include "tests/Support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace OrbelTest;
using namespace MediaTest;
namespace fs = std::filesystem;

namespace {

// How many packets ffprobe reads from each stream, in stream order ("" when it cannot read it).
std::string packetCounts(const fs::path& movie)
{
    const ProcessResult probed =
        runProcess({ffprobeExecutable().string(), "-v", "error", "-count_packets", "-show_entries",
                    "stream=nb_read_packets", "-of", "csv=p=0", movie.string()});
    return probed.succeeded() ? probed.standardOutput : std::string();
}

// A 4 s H.264 movie with AAC sound, its header after its samples (many chunks per track).
fs::path plainMovie(const fs::path& folder, const std::string& name, bool headerFirst = false)
{
    const fs::path path = folder / name;
    std::vector<std::string> arguments{ffmpegExecutable().string(),
                                       "-v",
                                       "error",
                                       "-y",
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "testsrc=size=160x120:rate=25",
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "sine=frequency=440:sample_rate=48000",
                                       "-t",
                                       "4",
                                       "-c:v",
                                       "libx264",
                                       "-g",
                                       "25",
                                       "-c:a",
                                       "aac"};
    if (headerFirst)
        arguments.insert(arguments.end(), {"-movflags", "+faststart"});
    arguments.push_back(path.string());
    const ProcessResult made = runProcess(arguments);
    EXPECT_TRUE(made.succeeded()) << made.standardError;
    return path;
}

} // namespace

// A movie whose samples cannot all be read is not written again: the copy would be shorter than
// the movie it replaces. The movie stays as it was, byte for byte, and nothing is left beside it.
TEST(MetadataWrite, AMovieThatCannotBeReadWholeIsLeftAsItWas)
{
    const fs::path folder = freshFolder("damaged");
    struct Row {
        std::string name;
        // The damaged movie's bytes, made from a plain movie's (the header last, or first).
        std::function<std::string(std::string)> damage;
        bool headerFirst = false;
    };
    const Row rows[] = {
        {"bad-chunk-offset.mp4",
         [](std::string bytes) {
             // A chunk in the middle of the picture track points past the end of the file.
             const std::size_t stco = findBoxPath(bytes, {"moov", "trak", "mdia", "minf", "stbl", "stco"});
             const std::uint32_t count = bigEndian(bytes, stco + 12);
             EXPECT_GT(count, 10u);
             putBigEndian(bytes, stco + 16 + 4 * (count / 2), std::uint32_t(bytes.size() + (1 << 20)));
             return bytes;
         }},
        {"bad-sound-chunk-offset.mp4",
         [](std::string bytes) {
             // The sound's last chunk: every picture reads, the end of the sound does not.
             const std::size_t moov = findBox(bytes, 0, bytes.size(), "moov");
             const std::size_t video = findBox(bytes, moov + 8, moov + bigEndian(bytes, moov), "trak");
             const std::size_t sound = video + bigEndian(bytes, video);
             EXPECT_EQ(bytes.compare(sound + 4, 4, "trak"), 0);
             std::size_t stco = sound;
             for (const char* type : {"mdia", "minf", "stbl", "stco"})
                 stco = findBox(bytes, stco + 8, stco + bigEndian(bytes, stco), type);
             const std::uint32_t count = bigEndian(bytes, stco + 12);
             putBigEndian(bytes, stco + 16 + 4 * (count - 1), 0xFFFFFF00u);
             return bytes;
         }},
        {"header-only.mp4",
         [](std::string bytes) {
             // The header of a movie without any of its samples.
             const std::size_t mdat = findBox(bytes, 0, bytes.size(), "mdat");
             return bytes.substr(0, mdat);
         },
         true},
        {"cut-in-half.mp4", [](std::string bytes) { return bytes.substr(0, bytes.size() / 2); }, true},
        {"first-176-bytes.mp4", [](std::string bytes) { return bytes.substr(0, 176); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path movie = folder / row.name;
        const fs::path plain = plainMovie(fs::temp_directory_path(), "plain-" + row.name, row.headerFirst);
        const std::string bytes = row.damage(readFile(plain));
        fs::remove(plain);
        writeFile(movie, bytes);
        const auto metadata = MP4Metadata::initWithFileURL(fileURL(movie));
        if (metadata) {
            metadata->setTag("title", "Written again");
            EXPECT_FALSE(metadata->writeMetadataAtURL(fileURL(movie)));
        }
        EXPECT_TRUE(readFile(movie) == bytes);
    }
    std::vector<std::string> names;
    for (const Row& row : rows)
        names.push_back(row.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(fileNames(folder), names);
}

// Movies as they come, with edit lists, several tracks, pictures of every kind and sound: every
// packet of every stream is in the copy, with the tags.
TEST(MetadataWrite, EveryPacketOfAWholeMovieIsCopied)
{
    const fs::path folder = freshFolder("whole");
    const FixtureMovie movies[] = {
        FixtureMovie::Index25,       FixtureMovie::CoverArt,       FixtureMovie::DelayedVideo,
        FixtureMovie::AllIntraMJPEG, FixtureMovie::AllIntraProRes, FixtureMovie::OutOfRangeColour,
        FixtureMovie::ZeroDurations, FixtureMovie::TwoVideoTracks, FixtureMovie::StreamedMatroska};
    for (const FixtureMovie fixture : movies) {
        SCOPED_TRACE(fixtureName(fixture));
        const fs::path source = fixturePath(fixture);
        const fs::path movie = folder / source.filename();
        fs::copy_file(source, movie);
        const auto metadata = MP4Metadata::initWithFileURL(fileURL(movie));
        ASSERT_TRUE(metadata);
        metadata->setTag("title", "Written again");
        EXPECT_TRUE(metadata->writeMetadataAtURL(fileURL(movie)));
        const std::string counts = packetCounts(source);
        EXPECT_FALSE(counts.empty());
        EXPECT_EQ(packetCounts(movie), counts);
        EXPECT_EQ(MP4Metadata::initWithFileURL(fileURL(movie))->tags().at("title"), "Written again");
    }
}
