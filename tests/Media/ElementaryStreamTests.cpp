#include "tests/Media/MediaTestSupport.h"
#include "tests/Support/FileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace MediaTest;
using OrbelTest::FixtureMovie;
namespace fs = std::filesystem;

namespace {

constexpr int kPictures = 60;

struct StreamKind {
    std::string encoder;
    std::string format; // ffmpeg's name for the bare stream
    std::string extension;
};

// Index25's first 60 pictures as a bare stream (no container), B-frames between the references,
// made of `pieces` streams encoded each on its own and joined end to end: in a joined MPEG-4 part
// 2 stream, the times its headers give start again from zero at every join.
fs::path bareStream(const fs::path& folder, const StreamKind& kind, int pieces)
{
    const fs::path joined = folder / ("pieces-" + std::to_string(pieces) + kind.extension);
    std::string bytes;
    const int perPiece = kPictures / pieces;
    for (int piece = 0; piece < pieces; ++piece) {
        const fs::path part = folder / ("part-" + std::to_string(piece) + kind.extension);
        runFFmpeg({"-i", OrbelTest::fixturePath(FixtureMovie::Index25).string(), "-an", "-filter:v",
                   "trim=start_frame=" + std::to_string(piece * perPiece)
                       + ":end_frame=" + std::to_string((piece + 1) * perPiece) + ",setpts=PTS-STARTPTS",
                   "-c:v", kind.encoder, "-q:v", "2", "-bf", "2", "-g", "12", "-f", kind.format, part.string()});
        bytes += OrbelTest::readFile(part);
        fs::remove(part);
    }
    OrbelTest::writeFile(joined, bytes);
    return joined;
}

} // namespace

// A bare stream's pictures are timed by their place in it: picture k at k/25 s, its 25 fps, as
// the timestamps of a whole MPEG-4 stream say too, whatever a joined stream's own timestamps
// (which go back at the join) say, and in streams that have none (H.264, MPEG-2). Every exact request answers the picture that covers its time, the same
// one whatever came before it (a seek back, a batch).
TEST(ElementaryStream, ExactRequestsAnswerThePictureAtItsPlaceWhateverTheStreamsOwnTimes)
{
    const fs::path folder = OrbelTest::freshFolder("streams");
    const StreamKind mpeg4{"mpeg4", "m4v", ".m4v"}, h264{"libx264", "h264", ".264"},
        mpeg2{"mpeg2video", "mpeg2video", ".m2v"};
    for (const auto& [kind, pieces] : {std::pair{mpeg4, 1}, std::pair{mpeg4, 2}, std::pair{mpeg4, 3},
                                       std::pair{h264, 1}, std::pair{h264, 2}, std::pair{mpeg2, 2}}) {
        SCOPED_TRACE(kind.format + " in " + std::to_string(pieces));
        const fs::path movie = bareStream(folder, kind, pieces);
        if (kind.format == "m4v" && pieces > 1) {
            // The damage is there: the stream's own times go back.
            const std::vector<double> times = framePresentationTimes(movie);
            EXPECT_FALSE(std::is_sorted(times.begin(), times.end()));
        }
        const AVAssetRef asset = assetAt(movie);
        EXPECT_EQ(CMTimeCompare(asset->duration(), CMTimeMake(kPictures, 25)), 0)
            << CMTimeCopyDescription(asset->duration());

        // Forward, backward, and hopping back and forth: each request in the middle of its picture.
        std::vector<int> order;
        for (int k = 0; k < kPictures; ++k)
            order.push_back(k);
        for (int k = kPictures - 1; k >= 0; --k)
            order.push_back(k);
        for (int k = 0; k < kPictures; ++k)
            order.push_back(k * 37 % kPictures);
        const auto generator = exactGenerator(asset);
        for (const int k : order) {
            CMTime actual = kCMTimeInvalid;
            EXPECT_EQ(indexAt(*generator, CMTimeMake(2 * k + 1, 50), &actual), k) << "picture " << k;
            EXPECT_EQ(CMTimeCompare(actual, CMTimeMake(k, 25)), 0)
                << "picture " << k << " at " << CMTimeCopyDescription(actual);
        }
        // At the very start of each picture too, and in a batch.
        std::vector<CMTime> times;
        for (int k = kPictures - 1; k >= 0; k -= 7)
            times.push_back(CMTimeMake(k, 25));
        std::sort(times.begin(), times.end(), [](const CMTime& a, const CMTime& b) { return CMTimeCompare(a, b) < 0; });
        const BatchAnswers batch = runBatch(*exactGenerator(asset), times);
        ASSERT_TRUE(batch.complete);
        for (const auto& [time, index] : batch.answers)
            EXPECT_EQ(index, int(time.value * 25 / time.timescale)) << CMTimeCopyDescription(time);
    }
}
