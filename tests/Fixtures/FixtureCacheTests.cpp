/*
 * Exercises fixturePath(), which makes a test movie in a cache folder when asked for it and
 * returns the file's path. The tests give it a cache folder of their own inside the sandbox and
 * steer it through the environment variable ORBEL_TEST_FFMPEG, which names the ffmpeg to run: a
 * script that logs each run, or one that fails in a chosen way. They then look at the returned
 * paths, the thrown errors and the names left in the folder. The variable is shared by the whole
 * process, so the test class clears it after each test.
 */
#include "tests/Support/FfmpegTools.h"
#include "tests/Support/Fixtures.h"
#include "tests/Support/Process.h"
#include "tests/Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <latch>
#include <map>
#include <sstream>
#include <thread>

using namespace OrbelTest;

namespace {

std::vector<std::string> linesOf(const std::string& text)
{
    // Blank lines are dropped, so an empty text gives an empty list and not a list with one empty
    // string.
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            all.push_back(line);
    return all;
}

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> entriesOf(const std::filesystem::path& directory)
{
    // Sorted, because directory_iterator promises no order and the callers compare against fixed
    // lists. It throws when the folder does not exist.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Names in the folder other than lock files (which stay, empty, as the locks' anchors).
std::vector<std::string> filesBesideLocks(const std::filesystem::path& directory)
{
    std::vector<std::string> names;
    for (const auto& name : entriesOf(directory))
        if (!name.ends_with(".lock"))
            names.push_back(name);
    return names;
}

class FixtureCache : public ::testing::Test {
protected:
    // googletest runs this even after a failed ASSERT, so a fake tool cannot stay set for the
    // tests that follow in the same process.
    void TearDown() override { ::unsetenv("ORBEL_TEST_FFMPEG"); }

    // A stand-in for ffmpeg, used by fixturePath() and by the processes it starts.
    std::filesystem::path useFakeFfmpeg(const std::string& name, const std::string& script)
    {
        const auto path = sandboxDirectory() / name;
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before anything can start it.
        std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
        // A newly written file has no execute permission, and without it the script could not be
        // started.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        ::setenv("ORBEL_TEST_FFMPEG", path.c_str(), 1);
        return path;
    }

    // Just the path: a test that wants files in the folder before the first fixturePath() call has
    // to create the folder itself.
    const std::filesystem::path m_cache = sandboxDirectory() / "cache";
};

} // namespace

// Requests from threads and from separate processes compete for one empty cache; all must succeed
// with the same paths, while the log shows how often ffmpeg really ran.
TEST_F(FixtureCache, ConcurrentRequestsMakeEachFixtureOnce)
{
    // Every run of ffmpeg leaves a line naming the file it writes, then the real tool does the work.
    const auto log = sandboxDirectory() / "ffmpeg-runs.log";
    // The empty shell loop leaves the last argument, the output file, in $last. With exec the real
    // tool takes the script's place, so its exit status reaches the caller unchanged.
    // ffmpegExecutable() is evaluated before useFakeFfmpeg() sets the variable, so the script
    // cannot name itself.
    useFakeFfmpeg("logging-ffmpeg",
                  "for last; do :; done\necho \"$last\" >> '" + log.string() + "'\nexec '" + ffmpegExecutable().string()
                      + "' \"$@\"");

    constexpr int kProcesses = 3;
    constexpr int kThreads = 8;
    // Holds all 11 threads until the last one has arrived, so the requests start together. The
    // count must equal the number of threads started below, or they would wait forever.
    std::latch start(kProcesses + kThreads);
    // The result lists get their full size before any thread starts. Each thread writes to its own
    // element, so no lock is needed as long as the lists are not resized.
    std::vector<ProcessResult> processes(kProcesses);
    std::vector<std::filesystem::path> paths(kThreads);
    std::vector<std::string> errors(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kProcesses; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            processes[i] = runProcess({ORBEL_MAKE_FIXTURE_MOVIES, m_cache.string()});
        });
    }
    // From the end of the list: the derived fixtures first, so that they race for their sources.
    constexpr std::size_t kMovies = std::size(allFixtureMovies);
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            try {
                // The remainder is taken first: thread 0 asks for the last movie, thread 1 for the
                // one before it, and the count would wrap round if there were more threads than
                // movies.
                paths[i] = fixturePath(allFixtureMovies[kMovies - 1 - i % kMovies], m_cache);
            } catch (const std::exception& error) {
                // An exception that left the thread function would end the whole program, so its
                // text is kept and checked after the join.
                errors[i] = error.what();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();

    // The helper program's output is compared line by line, so it has to print the paths in the
    // order of allFixtureMovies.
    std::vector<std::string> expected;
    for (const auto movie : allFixtureMovies)
        expected.push_back(fixturePath(movie, m_cache).string());
    for (const auto& process : processes) {
        EXPECT_EQ(process.exitCode, 0) << process.standardError;
        EXPECT_EQ(linesOf(process.standardOutput), expected);
    }
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(errors[i], "");
        EXPECT_EQ(paths[i], fixturePath(allFixtureMovies[kMovies - 1 - i % kMovies], m_cache));
    }

    // One run per recipe made with ffmpeg, whoever asked first: nobody made a fixture twice.
    std::map<std::string, int> runs;
    for (const auto& written : linesOf(readText(log))) {
        const auto name = std::filesystem::path(written).filename().string();
        // For ".Index25-..." the dash is at position 8, so 7 characters are taken from position 1:
        // "Index25".
        runs[name.substr(1, name.find('-') - 1)] += 1; // ".Index25-<key>.part-<pid>.mp4"
    }
    const std::map<std::string, int> once = {{"AudioOnly", 1},        {"CoverArt", 1},   {"Index25", 1},
                                             {"Index25FastStart", 1}, {"Index2997", 1},  {"OddSize", 1},
                                             {"Rotated180", 1},       {"Rotated270", 1}, {"Rotated90", 1}};
    // Comparing whole maps catches a second run, a recipe that never ran and a run for a name that
    // is not listed.
    EXPECT_EQ(runs, once);

    for (const auto& name : entriesOf(m_cache))
        EXPECT_EQ(name.find(".part-"), std::string::npos) << "a half-made file was left: " << name;
    const auto index25 = probeStreams(fixturePath(FixtureMovie::Index25, m_cache), "v:0", "stream=nb_frames");
    ASSERT_TRUE(index25.has_value());
    EXPECT_EQ(index25->at("nb_frames"), "125");
}

// One way for ffmpeg to fail, with the text that fixturePath()'s exception must then contain. The
// name becomes part of the test's name, so it is limited to letters, digits and underscores.
struct BrokenTool {
    const char* name;
    const char* script; // nullptr: the tool does not exist
    const char* complaint;
};

void PrintTo(const BrokenTool& tool, std::ostream* out)
{
    *out << tool.name;
}

// FixtureCache is already a ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class FixtureCacheWithBrokenFfmpeg : public FixtureCache, public ::testing::WithParamInterface<BrokenTool> {};

// The crashing script kills its own shell with SIGSEGV, signal 11, and the expected status follows
// the shell convention: 128 + 11 = 139.
INSTANTIATE_TEST_SUITE_P(FixtureCache, FixtureCacheWithBrokenFfmpeg,
                         ::testing::Values(BrokenTool{"Fails", "echo 'fake encoder: codec not found' >&2\nexit 3",
                                                      "fake encoder: codec not found"},
                                           BrokenTool{"WritesNothing", "exit 0", "it wrote no output"},
                                           BrokenTool{"Crashes", "kill -SEGV $$", "exit status 139"},
                                           BrokenTool{"Missing", nullptr, "cannot start"}),
                         [](const ::testing::TestParamInfo<BrokenTool>& info) { return std::string(info.param.name); });

TEST_P(FixtureCacheWithBrokenFfmpeg, ReportsItsErrorsLeavesNothingAndRecoversLater)
{
    if (GetParam().script)
        useFakeFfmpeg("broken-ffmpeg", GetParam().script);
    else
        ::setenv("ORBEL_TEST_FFMPEG", "/nonexistent/ffmpeg", 1);

    // Rotated90 and Truncated are derived from Index25, so their errors have to name Index25 as
    // well, the source that could not be made.
    for (const auto movie : {FixtureMovie::Index25, FixtureMovie::Rotated90, FixtureMovie::Truncated}) {
        try {
            fixturePath(movie, m_cache);
            // Reached when no exception came, which would mean that a broken tool went unnoticed.
            ADD_FAILURE() << fixtureName(movie) << " made with a broken ffmpeg";
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(GetParam().complaint), std::string::npos) << message;
            EXPECT_NE(message.find("Index25"), std::string::npos) << "names the fixture: " << message;
        }
    }
    EXPECT_EQ(filesBesideLocks(m_cache), std::vector<std::string>{});

    // What needs no ffmpeg is still made.
    EXPECT_TRUE(std::filesystem::exists(fixturePath(FixtureMovie::TextAsMov, m_cache)));
    EXPECT_TRUE(std::filesystem::exists(fixturePath(FixtureMovie::Empty, m_cache)));

    // A failure is not remembered: with a working ffmpeg the fixture is made.
    ::unsetenv("ORBEL_TEST_FFMPEG");
    // Rotated90 needs its source too, so this shows that neither of the two earlier failures
    // stands in the way.
    const auto made = fixturePath(FixtureMovie::Rotated90, m_cache);
    EXPECT_TRUE(std::filesystem::exists(made));
    EXPECT_EQ(countStreams(made, "v"), 1);
}

TEST_F(FixtureCache, LeftoversOfAnInterruptedMakerDoNotMatter)
{
    // Learn the file name from another folder, then stage what a killed maker leaves behind:
    // its lock file (the lock itself died with it) and a half-written part.
    const auto reference = fixturePath(FixtureMovie::AudioOnly, sandboxDirectory() / "reference");
    const std::string stem = reference.stem().string();
    std::filesystem::create_directories(m_cache);
    // Opening the stream is enough to create the empty file.
    std::ofstream(m_cache / ("." + stem + ".lock")).flush();
    std::ofstream(m_cache / ("." + stem + ".part-99999.m4a")) << "half a file";
    // Its name begins with the fixture's full file name, so a cleanup that matched on the
    // beginning alone would delete it.
    std::ofstream(m_cache / (stem + ".m4a.unrelated")) << "another file stays";

    const auto made = fixturePath(FixtureMovie::AudioOnly, m_cache);
    EXPECT_EQ(made, m_cache / reference.filename());
    EXPECT_EQ(countStreams(made, "a"), 1);
    // The staged part file must be gone by now, as this list leaves out nothing but lock files.
    EXPECT_EQ(filesBesideLocks(m_cache),
              (std::vector<std::string>{reference.filename().string(), stem + ".m4a.unrelated"}));
}

TEST_F(FixtureCache, MakesMissingFoldersAndRefusesAFileInTheirPlace)
{
    const auto nested = m_cache / "a" / "b";
    EXPECT_EQ(fixturePath(FixtureMovie::Empty, nested).parent_path(), nested);

    const auto notAFolder = sandboxDirectory() / "plain-file";
    std::ofstream(notAFolder) << "x";
    EXPECT_THROW(fixturePath(FixtureMovie::Empty, notAFolder), std::runtime_error);
    // No movie has the value 99. The exception is an invalid_argument, which is not a
    // runtime_error, so a wrong request can be told from a failed making.
    EXPECT_THROW(fixturePath(static_cast<FixtureMovie>(99), m_cache), std::invalid_argument);
}

TEST(FixtureCacheFolder, IsTheBuildTreesFixtureFolder)
{
    EXPECT_EQ(fixtureCacheDirectory().filename(), "fixtures");
    EXPECT_TRUE(fixtureCacheDirectory().is_absolute());
}
