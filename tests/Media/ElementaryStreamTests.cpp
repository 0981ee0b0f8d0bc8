#include "tests/Media/MediaTestSupport.h"
#include "tests/Support/FileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace MediaTest;
using OrbelTest::FixtureMovie;
namespace fs = std::filesystem;

namespace {

constexpr int kPictures = 60;

// Index25's first 60 pictures as a bare MPEG-4 part 2 stream (no container), B-frames between
// the references, made of `pieces` streams encoded each on its own and joined end to end: in a
// joined stream, the times its headers give start again from zero at every join.
fs::path bareStream(const fs::path& folder, int pieces)
{
    const fs::path joined = folder / ("pieces-" + std::to_string(pieces) + ".m4v");
    std::string bytes;
    const int perPiece = kPictures / pieces;
    for (int piece = 0; piece < pieces; ++piece) {
        const fs::path part = folder / ("part-" + std::to_string(piece) + ".m4v");
        runFFmpeg({"-i", OrbelTest::fixturePath(FixtureMovie::Index25).string(), "-an", "-filter:v",
                   "trim=start_frame=" + std::to_string(piece * perPiece) + ":end_frame="
                       + std::to_string((piece + 1) * perPiece) + ",setpts=PTS-STARTPTS",
                   "-c:v", "mpeg4", "-q:v", "2", "-bf", "2", "-g", "12", "-f", "m4v", part.string()});
        bytes += OrbelTest::readFile(part);
        fs::remove(part);
    }
    OrbelTest::writeFile(joined, bytes);
    return joined;
}

} // namespace

// A bare stream's pictures are timed by their place in it: picture k at k/25 s, its 25 fps, as
// the timestamps of a whole stream say too, whatever a joined stream's own timestamps (which go
// back at the join) say. Every exact request answers the picture that covers its time, the same
// one whatever came before it (a seek back, a batch).
TEST(ElementaryStream, ExactRequestsAnswerThePictureAtItsPlaceWhateverTheStreamsOwnTimes)
{
    const fs::path folder = OrbelTest::freshFolder("streams");
    for (const int pieces : {1, 2, 3}) {
        SCOPED_TRACE(pieces);
        const fs::path movie = bareStream(folder, pieces);
        if (pieces > 1) {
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
            EXPECT_EQ(CMTimeCompare(actual, CMTimeMake(k, 25)), 0) << "picture " << k << " at " << CMTimeCopyDescription(actual);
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
