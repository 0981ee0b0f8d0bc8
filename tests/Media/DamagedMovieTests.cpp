// Damaged movies: an exact request answers the picture whose interval holds the time on the
// movie's timeline, or an error; never a later or an earlier picture, and the same answer
// whatever was asked before. Bare streams (no container, no reliable times) are decoded once per
// asset for their index of pictures; every grab then goes straight to its picture.

#include "tests/Media/MediaTestSupport.h"
#include "tests/Support/FileTestSupport.h"
#include "tests/Support/FrameIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>

using namespace MediaTest;
using OrbelTest::FixtureMovie;
namespace fs = std::filesystem;

namespace {

const fs::path kDamagedMovies = KADRIX_DAMAGED_MOVIES;

// What an exact request answered: the presentation time of the picture and a print of its
// pixels, or an error.
struct Answer {
    bool answered = false;
    CMTime actual = kCMTimeInvalid;
    std::uint64_t print = 0;
    std::size_t width = 0, height = 0;
    int index = -1; // the frame index drawn in the picture, -1 when none can be read

    // The same picture: the same time, and the same pixels when `pixels`.
    bool samePicture(const Answer& other, bool pixels) const
    {
        return answered == other.answered
            && (!answered
                || (CMTimeCompare(actual, other.actual) == 0 && width == other.width && height == other.height
                    && index == other.index && (!pixels || print == other.print)));
    }
};

std::ostream& operator<<(std::ostream& out, const Answer& a)
{
    if (!a.answered)
        return out << "an error";
    return out << "the picture at " << CMTimeGetSeconds(a.actual) << " s (" << a.width << "x" << a.height << ", index "
               << a.index << ", print " << a.print << ")";
}

Answer exactAnswer(AVAssetImageGenerator& generator, const CMTime& time)
{
    Answer answer;
    NSError error;
    const CGImageRef image = generator.copyCGImageAtTime(time, &answer.actual, &error);
    if (!image) {
        EXPECT_FALSE(error.localizedDescription.empty()) << "a failure says why";
        return answer;
    }
    answer.answered = true;
    answer.width = image->width();
    answer.height = image->height();
    std::uint64_t hash = 1469598103934665603ull;
    for (std::size_t i = 0; i < image->width() * image->height(); ++i)
        hash = (hash ^ image->pixels()[i]) * 1099511628211ull;
    answer.print = hash;
    answer.index = OrbelTest::frameIndexFromPixels(image);
    return answer;
}

// The video packets of a movie in file order: the byte position of their data and its size.
// Matroska gives the place of a packet's block, whose 4-byte header (track, time, flags) comes
// before the data.
std::vector<std::pair<std::int64_t, std::int64_t>> videoPackets(const fs::path& movie)
{
    const std::int64_t header = movie.extension() == ".mkv" ? 4 : 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> packets;
    std::int64_t size = -1;
    for (const std::string& line : probeEntries(movie, "packet=size,pos")) {
        if (line.rfind("size=", 0) == 0)
            size = std::stoll(line.substr(5));
        else if (line.rfind("pos=", 0) == 0 && size >= 0) {
            packets.emplace_back(std::stoll(line.substr(4)) + header, size);
            size = -1;
        }
    }
    std::sort(packets.begin(), packets.end());
    return packets;
}

// A copy of `movie` whose video samples of the given places (in file order; `packets` are its
// videoPackets) are overwritten with bytes no decoder takes for a picture.
fs::path withBrokenSamples(const fs::path& movie, const std::vector<std::pair<std::int64_t, std::int64_t>>& packets,
                           const std::set<int>& broken, const fs::path& target)
{
    std::string bytes = OrbelTest::readFile(movie);
    for (const int k : broken) {
        EXPECT_LT(static_cast<std::size_t>(k), packets.size());
        if (static_cast<std::size_t>(k) < packets.size())
            std::fill_n(bytes.begin() + packets[static_cast<std::size_t>(k)].first,
                        packets[static_cast<std::size_t>(k)].second, '\xff');
    }
    OrbelTest::writeFile(target, bytes);
    return target;
}

// The frame times of a movie at 25 fps: frame k's middle.
CMTime insideFrame(int k)
{
    return CMTimeMake(2 * k + 1, 50);
}

// Index25's first `frames` pictures as a stream of `encoder` in a file of `format`.
fs::path encodedIndex(const fs::path& folder, const std::string& name, const std::vector<std::string>& encoding,
                      int frames)
{
    const fs::path target = folder / name;
    std::vector<std::string> arguments = {"-i", OrbelTest::fixturePath(FixtureMovie::Index25).string(), "-an",
                                          "-frames:v", std::to_string(frames)};
    arguments.insert(arguments.end(), encoding.begin(), encoding.end());
    arguments.push_back(target.string());
    runFFmpeg(arguments);
    return target;
}

// Bytes changed at places drawn with a fixed seed, past the first `keep` bytes (the stream's
// first headers, so that it still opens).
std::string flippedBytes(std::string bytes, unsigned seed, int count, std::size_t keep)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> place(keep, bytes.size() - 1);
    for (int i = 0; i < count; ++i)
        bytes[place(random)] ^= static_cast<char>(1 << (i % 8));
    return bytes;
}

// Every picture time of a movie asked in three orders (forward, backward, hopping) from one
// generator each, and once each from a generator of its own: the same answers throughout, to the
// pixel when `pixels`. (FFmpeg's HEVC decoder leaves the parts of a damaged picture it cannot
// decode showing memory it never wrote, so two decodings of one damaged picture differ there.)
void expectOneAnswerPerTime(const AVAssetRef& asset, int pictures, bool pixels = true)
{
    std::vector<CMTime> times;
    for (int k = 0; k < pictures; ++k)
        times.push_back(insideFrame(k));
    times.push_back(kCMTimeZero);
    times.push_back(CMTimeAdd(asset->duration(), CMTimeMake(1, 1)));
    std::map<std::size_t, Answer> alone;
    for (std::size_t i = 0; i < times.size(); ++i)
        alone[i] = exactAnswer(*exactGenerator(asset), times[i]);

    std::vector<std::size_t> forward(times.size());
    for (std::size_t i = 0; i < times.size(); ++i)
        forward[i] = i;
    std::vector<std::size_t> backward(forward.rbegin(), forward.rend());
    std::vector<std::size_t> hopping;
    for (std::size_t i = 0; i < times.size(); ++i)
        hopping.push_back(i * 37 % times.size());
    for (const auto& [name, order] :
         {std::pair{"forward", forward}, std::pair{"backward", backward}, std::pair{"hopping", hopping}}) {
        const auto generator = exactGenerator(asset);
        for (const std::size_t i : order) {
            const Answer answer = exactAnswer(*generator, times[i]);
            EXPECT_TRUE(answer.samePicture(alone[i], pixels))
                << name << ", at " << CMTimeGetSeconds(times[i]) << " s: " << answer << ", alone " << alone[i];
        }
    }
}

} // namespace

// A movie file whose first pictures cannot be decoded answers an error for their times, not the
// first picture that can be: 0.3 s lies in the picture of 0.2 s, which is damaged.
TEST(DamagedMovie, TheFileWhoseFirstPicturesAreDamagedAnswersAnErrorForTheirTimes)
{
    const AVAssetRef asset = assetAt(kDamagedMovies / "timeline-later-picture-5020B.mov");
    const auto generator = exactGenerator(asset);
    for (const double seconds : {0.3, 0.1, 0.0, 0.45, 0.3}) {
        const Answer answer = exactAnswer(*generator, CMTimeMakeWithSeconds(seconds, 600));
        if (seconds < 0.4) {
            EXPECT_FALSE(answer.answered) << seconds << " s: " << answer;
        } else {
            ASSERT_TRUE(answer.answered) << seconds << " s";
            EXPECT_EQ(CMTimeCompare(answer.actual, CMTimeMakeWithSeconds(0.4, 600)), 0)
                << CMTimeGetSeconds(answer.actual);
        }
    }
}

// Samples overwritten in movie files of every container: each damaged picture's time answers an
// error, the pictures around it answer themselves, in any order of requests.
TEST(DamagedMovie, DamagedSamplesAnswerAnErrorAndTheirNeighboursThemselves)
{
    const fs::path folder = OrbelTest::freshFolder("damaged-samples");
    struct Case {
        std::set<int> broken;
        // Pictures whose times must answer themselves: the other pictures after a damaged one
        // are decoded from damaged references and may answer a picture, or an error.
        std::set<int> whole;
    };
    // 20 frames, a keyframe every 5 (0, 5, 10, 15), no B-frames.
    const std::vector<Case> cases = {
        {{0, 1}, {5, 6, 10, 19}}, // the first pictures
        {{7}, {0, 5, 6, 10, 15}}, // one in the middle of a group
        {{10}, {0, 5, 9, 15, 19}}, // a keyframe
        {{19}, {0, 15, 18}}, // the last
    };
    for (const std::string container : {"mov", "mp4", "mkv"}) {
        const fs::path healthy =
            encodedIndex(folder, "healthy." + container, {"-c:v", "mpeg4", "-q:v", "2", "-g", "5", "-bf", "0"}, 20);
        const auto packets = videoPackets(healthy);
        for (std::size_t c = 0; c < cases.size(); ++c) {
            const Case& test = cases[c];
            SCOPED_TRACE(container + ", case " + std::to_string(c));
            const fs::path movie = withBrokenSamples(healthy, packets, test.broken,
                                                     folder / ("broken-" + std::to_string(c) + "." + container));
            const AVAssetRef asset = assetAt(movie);
            // Forward, backward and hopping.
            std::vector<int> order;
            for (int k = 0; k < 20; ++k)
                order.push_back(k);
            for (int k = 19; k >= 0; --k)
                order.push_back(k);
            for (int k = 0; k < 20; ++k)
                order.push_back(k * 7 % 20);
            const auto generator = exactGenerator(asset);
            for (const int k : order) {
                const Answer answer = exactAnswer(*generator, insideFrame(k));
                if (test.broken.count(k)) {
                    EXPECT_FALSE(answer.answered) << "frame " << k << ": " << answer;
                } else if (test.whole.count(k)) {
                    EXPECT_TRUE(answer.answered) << "frame " << k;
                    EXPECT_EQ(answer.index, k) << "frame " << k << ": " << answer;
                }
                if (answer.answered) {
                    EXPECT_EQ(CMTimeCompare(answer.actual, CMTimeMake(k, 25)), 0)
                        << "frame " << k << " answered " << answer;
                }
            }
        }
    }
}

// The damaged bare stream that answered two pictures for one time after seeking back, and
// streams made here (MPEG-4 part 2, H.264 and HEVC, cut short, with bytes changed at fixed places,
// their times dropped): one time, one answer, whatever came before.
TEST(DamagedMovie, BareStreamsAnswerOnePicturePerTimeWhateverCameBefore)
{
    {
        SCOPED_TRACE("timeline-seekback-131B.m4v");
        const AVAssetRef asset = assetAt(kDamagedMovies / "timeline-seekback-131B.m4v");
        expectOneAnswerPerTime(asset, 8);
    }
    const fs::path folder = OrbelTest::freshFolder("damaged-streams");
    constexpr int kPictures = 24;
    struct Kind {
        std::string name;
        std::vector<std::string> encoding;
        bool pixels;
    };
    const std::vector<Kind> kinds = {
        {"stream.m4v", {"-c:v", "mpeg4", "-q:v", "2", "-bf", "2", "-g", "8", "-f", "m4v"}, true},
        {"stream.264", {"-c:v", "libx264", "-bf", "2", "-g", "8", "-f", "h264"}, true},
        {"stream.hevc", {"-c:v", "libx265", "-x265-params", "log-level=error:bframes=2:keyint=8", "-f", "hevc"}, false},
    };
    for (const Kind& kind : kinds) {
        const std::string bytes = OrbelTest::readFile(encodedIndex(folder, kind.name, kind.encoding, kPictures));
        const std::vector<std::pair<std::string, std::string>> damaged = {
            {"flipped", flippedBytes(bytes, 11, 24, 200)},
            {"cut", bytes.substr(0, bytes.size() * 2 / 3)},
        };
        for (const auto& [how, data] : damaged) {
            SCOPED_TRACE(kind.name + ", " + how);
            const fs::path movie = folder / (how + "-" + kind.name);
            OrbelTest::writeFile(movie, data);
            expectOneAnswerPerTime(assetAt(movie), kPictures, kind.pixels);
        }
    }
}

// A damaged header that claims a huge picture (8191 x 8191 for a stream of 32 x 16) is damage:
// the decoder refuses pictures far larger than the stream declares instead of making them, so
// every answer is a picture of the declared size or an error; the same stream in containers too.
TEST(DamagedMovie, PicturesFarLargerThanTheStreamDeclaresAreRefused)
{
    const fs::path bare = kDamagedMovies / "slow-1087B.m4v";
    const fs::path folder = OrbelTest::freshFolder("huge-pictures");
    for (const fs::path& movie : {bare, folder / "slow.mov", folder / "slow.mkv"}) {
        SCOPED_TRACE(movie.filename().string());
        if (movie != bare)
            runFFmpeg({"-i", bare.string(), "-c", "copy", movie.string()});
        const AVAssetRef asset = assetAt(movie);
        const auto video = asset->tracksWithMediaType(AVMediaTypeVideo);
        ASSERT_EQ(video.size(), 1u);
        EXPECT_EQ(video[0].naturalSize().width, 32);
        EXPECT_EQ(video[0].naturalSize().height, 16);
        const auto generator = exactGenerator(asset);
        for (const double seconds : {0.0, 0.7, 0.1, 0.5, 0.3}) {
            const Answer answer = exactAnswer(*generator, CMTimeMakeWithSeconds(seconds, 600));
            if (answer.answered) {
                EXPECT_LE(answer.width, 64u) << seconds << " s: " << answer;
                EXPECT_LE(answer.height, 32u) << seconds << " s: " << answer;
            }
        }
    }
}

// A bare stream is decoded once per asset for its index of pictures: afterwards a grab, from any
// generator of the asset and after any other grab, decodes from the keyframe its picture needs,
// never from the start of the stream again.
TEST(DamagedMovie, BareStreamGrabsGoStraightToTheirPicture)
{
    const fs::path folder = OrbelTest::freshFolder("indexed-streams");
    constexpr int kPictures = 60;
    constexpr int kGroup = 12;
    for (const auto& [name, encoding] :
         {std::pair<std::string, std::vector<std::string>>{
              "stream.m4v", {"-c:v", "mpeg4", "-q:v", "2", "-bf", "2", "-g", "12", "-f", "m4v"}},
          std::pair<std::string, std::vector<std::string>>{
              "stream.264",
              {"-c:v", "libx264", "-x264-params", "keyint=12:min-keyint=12:scenecut=0:bframes=2", "-f", "h264"}}}) {
        SCOPED_TRACE(name);
        const AVAssetRef asset = assetAt(encodedIndex(folder, name, encoding, kPictures));
        const auto first = exactGenerator(asset);
        EXPECT_EQ(indexAt(*first, insideFrame(kPictures - 1)), kPictures - 1);
        // A second generator of the asset, asked backwards from the end: each grab decodes at
        // most the group of pictures before it and the reordering after it.
        const auto generator = exactGenerator(asset);
        std::int64_t decoded = 0;
        for (int k = kPictures - 1; k >= 0; k -= 5) {
            ASSERT_EQ(indexAt(*generator, insideFrame(k)), k);
            const std::int64_t now = generator->statistics().framesDecoded;
            EXPECT_LE(now - decoded, 2 * kGroup) << "picture " << k;
            decoded = now;
        }
    }
}
