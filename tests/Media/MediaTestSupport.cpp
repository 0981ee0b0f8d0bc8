/*
 * Turns fixture movies into assets, exact-frame generators, container copies and probe results, so
 * tests can compare pictures and times by number. Pictures are reduced to the frame index drawn in
 * their pixels, whether fetched one at a time or in a batch. Asynchronous exports and batches
 * become blocking calls, by waiting up to 120 seconds on a condition variable that the handler
 * signals. The ffmpeg and ffprobe helpers run child processes and report their standard error when
 * they fail.
 */
#include "tests/Media/MediaTestSupport.h"

#include "tests/Support/FrameIndex.h"
#include "tests/Support/Process.h"
#include "tests/Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace MediaTest {

AVAssetRef assetAt(const std::filesystem::path& path)
{
    return AVURLAsset::URLAssetWithURL(NSURL::fileURLWithPath(path.string()));
}

AVAssetRef fixtureAsset(OrbelTest::FixtureMovie movie)
{
    return assetAt(OrbelTest::fixturePath(movie));
}

std::filesystem::path sandboxFile(const std::string& name)
{
    return OrbelTest::sandboxDirectory() / name;
}

// Zero tolerance on both sides matters because AVFoundation may by default answer with a nearby
// frame, which would make frame index checks meaningless.
std::shared_ptr<AVAssetImageGenerator> exactGenerator(const AVAssetRef& asset, CGSize maximumSize)
{
    auto generator = AVAssetImageGenerator::assetImageGeneratorWithAsset(asset);
    generator->setRequestedTimeToleranceBefore(kCMTimeZero);
    generator->setRequestedTimeToleranceAfter(kCMTimeZero);
    generator->setMaximumSize(maximumSize);
    return generator;
}

CGImageRef imageAt(AVAssetImageGenerator& generator, const CMTime& time, CMTime* actual)
{
    NSError error;
    CGImageRef image = generator.copyCGImageAtTime(time, actual, &error);
    // A missing picture is a non-fatal failure, so the null image still reaches the caller,
    // including indexAt.
    EXPECT_NE(image, nullptr) << CMTimeCopyDescription(time) << ": " << error.localizedDescription;
    return image;
}

int indexAt(AVAssetImageGenerator& generator, const CMTime& time, CMTime* actual)
{
    return OrbelTest::frameIndexFromPixels(imageAt(generator, time, actual));
}

CMTime frameTime(const OrbelTest::FixtureFacts& facts, std::int64_t k)
{
    // Staying in integers avoids rounding: at 30000/1001 frames per second, frame 3 starts at
    // 3003/30000 s, which is 0.1001 s.
    return CMTimeMake(k * facts.fpsDen, facts.fpsNum);
}

void runExport(const AVAssetExportSessionRef& session)
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    session->exportAsynchronouslyWithCompletionHandler([&] {
        std::lock_guard lock(mutex);
        finished = true;
        done.notify_all();
    });
    // The lock is taken after the export starts, so a handler that runs at once can take it; the
    // flag then ends the wait even if the notification came first.
    std::unique_lock lock(mutex);
    EXPECT_TRUE(done.wait_for(lock, std::chrono::seconds(120), [&] { return finished; }));
}

void runFFmpeg(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {OrbelTest::ffmpegExecutable().string(), "-v", "error", "-y"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto result = OrbelTest::runProcess(argv);
    // A fatal assertion returns from this function alone, so the calling test goes on unless it
    // checks for the failure itself.
    ASSERT_TRUE(result.succeeded()) << result.standardError;
}

std::filesystem::path fixtureInContainer(OrbelTest::FixtureMovie movie, const std::string& container)
{
    const std::filesystem::path fixture = OrbelTest::fixturePath(movie);
    if (container.empty() || container == "mp4")
        return fixture;
    const std::filesystem::path directory = OrbelTest::fixtureCacheDirectory();
    const std::filesystem::path target = directory / (fixture.stem().string() + "." + container);
    std::error_code error;
    // A copy only ever appears by rename, whole: seeing it means it is ready.
    if (std::filesystem::exists(target, error))
        return target;
    // Tests running at once may each make the copy: each writes its own part, and whichever
    // rename comes last puts an identical whole file in place.
    static std::atomic<int> counter{0};
    // The part sits in the target's directory so the rename stays on one file system. Process id
    // and counter keep names apart between processes and threads, and the extension stays last
    // because ffmpeg picks the output format from it: clip to mkv might give
    // .clip.part-4242-0.mkv.
    const std::filesystem::path part = directory
        / ("." + target.stem().string() + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "."
           + container);
    // Mapping input 0 keeps all its streams, where ffmpeg would otherwise choose one per type;
    // copying the codecs avoids a re-encode that could alter the frames.
    const auto result = OrbelTest::runProcess({OrbelTest::ffmpegExecutable().string(), "-v", "error", "-y", "-i",
                                               fixture.string(), "-map", "0", "-c", "copy", part.string()});
    if (result.succeeded())
        std::filesystem::rename(part, target, error);
    // Covers both a failed ffmpeg run and a failed rename. The failure is non-fatal, so the target
    // path is returned even then.
    if (!result.succeeded() || error) {
        ADD_FAILURE() << "cannot copy " << fixture << " into " << container << ": " << result.standardError
                      << error.message();
        std::filesystem::remove(part, error);
    }
    return target;
}

CMTime containerTimeSlack(const std::string& container, const CMTime& exact)
{
    // At 30 frames per second, frame 1 starts at 33.333 ms but is kept as 33 ms in Matroska, a
    // third of a millisecond early.
    return container == "mkv" ? CMTimeMake(1, 1000) : exact;
}

BatchAnswers runBatch(AVAssetImageGenerator& generator, const std::vector<CMTime>& times)
{
    // Shared with the handler, which may still be answering after a time-out here.
    struct State {
        std::mutex mutex;
        std::condition_variable done;
        std::vector<std::pair<CMTime, int>> answers;
    };
    const auto state = std::make_shared<State>();
    generator.generateCGImagesAsynchronouslyForTimes(
        times,
        [state](const CMTime& requested, const CGImageRef& image, const CMTime&, AVAssetImageGeneratorResult result,
                const NSError*) {
            // The pixels are read before the lock is taken, so handlers running together don't
            // wait on each other for that work.
            const int index =
                result == AVAssetImageGeneratorResult::Succeeded ? OrbelTest::frameIndexFromPixels(image) : -2;
            std::lock_guard lock(state->mutex);
            state->answers.emplace_back(requested, index);
            state->done.notify_all();
        });
    std::unique_lock lock(state->mutex);
    BatchAnswers batch;
    // Answers are counted, not matched to times, so a time requested twice needs two answers, and
    // an empty request is complete at once.
    batch.complete =
        state->done.wait_for(lock, std::chrono::seconds(120), [&] { return state->answers.size() == times.size(); });
    // Copied with the lock still held, since a late handler may be appending after a time-out; the
    // batch then holds what had arrived.
    batch.answers = state->answers;
    return batch;
}

std::vector<std::string> probeEntries(const std::filesystem::path& path, const std::string& entries, bool videoOnly)
{
    std::vector<std::string> argv = {OrbelTest::ffprobeExecutable().string(), "-v", "error"};
    if (videoOnly) {
        argv.push_back("-select_streams");
        argv.push_back("v:0");
    }
    // Dropping the section wrappers leaves bare key=value lines, which callers can match by
    // prefix.
    argv.insert(argv.end(), {"-show_entries", entries, "-of", "default=noprint_wrappers=1", path.string()});
    const auto result = OrbelTest::runProcess(argv);
    EXPECT_TRUE(result.succeeded()) << result.standardError;
    std::vector<std::string> lines;
    std::istringstream in(result.standardOutput);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

std::vector<double> framePresentationTimes(const std::filesystem::path& path)
{
    std::vector<double> times;
    for (const std::string& line : probeEntries(path, "frame=pts_time"))
        if (line.rfind("pts_time=", 0) == 0)
            times.push_back(std::stod(line.substr(9)));
    return times;
}

} // namespace MediaTest
