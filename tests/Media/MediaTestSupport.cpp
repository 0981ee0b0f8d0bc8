#include "tests/Media/MediaTestSupport.h"

#include "tests/Support/Process.h"
#include "tests/Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace MediaTest {

AVAssetRef assetAt(const std::filesystem::path& path)
{
    return AVURLAsset::URLAssetWithURL(NSURL::fileURLWithPath(path.string()));
}

AVAssetRef fixtureAsset(OrbelTest::FixtureMovie movie) { return assetAt(OrbelTest::fixturePath(movie)); }

std::filesystem::path sandboxFile(const std::string& name) { return OrbelTest::sandboxDirectory() / name; }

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
