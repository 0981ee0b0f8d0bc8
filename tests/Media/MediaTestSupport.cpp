#include "tests/Media/MediaTestSupport.h"

#include "tests/Support/FrameIndex.h"
#include "tests/Support/Process.h"
#include "tests/Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <sstream>

namespace MediaTest {

AVAssetRef assetAt(const std::filesystem::path& path)
{
    return AVURLAsset::URLAssetWithURL(NSURL::fileURLWithPath(path.string()));
}

AVAssetRef fixtureAsset(OrbelTest::FixtureMovie movie) { return assetAt(OrbelTest::fixturePath(movie)); }

std::filesystem::path sandboxFile(const std::string& name) { return OrbelTest::sandboxDirectory() / name; }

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
    EXPECT_NE(image, nullptr) << CMTimeCopyDescription(time) << ": " << error.localizedDescription;
    return image;
}

int indexAt(AVAssetImageGenerator& generator, const CMTime& time, CMTime* actual)
{
    return OrbelTest::frameIndexFromPixels(imageAt(generator, time, actual));
}

CMTime frameTime(const OrbelTest::FixtureFacts& facts, std::int64_t k)
{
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
    std::unique_lock lock(mutex);
    EXPECT_TRUE(done.wait_for(lock, std::chrono::seconds(120), [&] { return finished; }));
}

void runFFmpeg(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {OrbelTest::ffmpegExecutable().string(), "-v", "error", "-y"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto result = OrbelTest::runProcess(argv);
    ASSERT_TRUE(result.succeeded()) << result.standardError;
}

std::filesystem::path remuxedFixture(OrbelTest::FixtureMovie movie, const std::string& extension)
{
    const auto path = sandboxFile(OrbelTest::fixtureName(movie) + "-copy." + extension);
    if (!std::filesystem::exists(path))
        runFFmpeg({"-i", OrbelTest::fixturePath(movie).string(), "-map", "0", "-c", "copy", path.string()});
    return path;
}

std::vector<std::string> probeEntries(const std::filesystem::path& path, const std::string& entries, bool videoOnly)
{
    std::vector<std::string> argv = {OrbelTest::ffprobeExecutable().string(), "-v", "error"};
    if (videoOnly) {
        argv.push_back("-select_streams");
        argv.push_back("v:0");
    }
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
