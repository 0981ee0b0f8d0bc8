// Measures damaged bare streams (no container, no reliable times) against the ffmpeg command-line
// tool decoding each once, in the same run:
//  - opening: the asset read as a document reads it (duration, playable, tracks) and its first
//    picture;
//  - 50 exact grabs: one generator, 50 times spread over the movie and asked out of order (each
//    one behind or far ahead of the one before), the asset opened first;
//  - `ffmpeg -i movie -f null -`: the whole stream decoded once.
// Each is run in a process of its own (this program started again), so that its peak resident
// memory is its own: wall time and peak memory (getrusage's maximum resident size) of each, the
// median time of --runs.
// The movies: the damaged 1 KB stream kept beside the media tests, the same stream copied into a
// QuickTime movie, and a longer stream made here (640x360 MPEG-4 part 2, 60 s, bytes changed at
// fixed places with a fixed seed).
//
//   scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release -- bench_damaged_stream
//   build/release/bench/Media/bench_damaged_stream [--runs N] [--work DIR] [--movie FILE]

#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AVFoundation/AVAssetImageGenerator.h"
#include "bench/BenchSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace Bench;

namespace {

constexpr int kGrabs = 50;

struct Figures {
    double seconds = 0;
    long peakKilobytes = 0;
    int exitCode = -1;
};

// Runs a program to its end and reports its wall time and peak resident size; what it prints
// goes to /dev/null unless `showOutput`.
Figures measure(const std::vector<std::string>& argv, bool showOutput = false)
{
    std::vector<char*> arguments;
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!showOutput)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    Figures figures;
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return figures;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR)
            return figures;
    figures.seconds = secondsSince(start);
    figures.peakKilobytes = usage.ru_maxrss;
    figures.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return figures;
}

// In the child: the asset read as a document reads it, and its first picture.
int childOpen(const fs::path& movie)
{
    const AVAssetRef asset = AVURLAsset::URLAssetWithURL(NSURL::fileURLWithPath(movie.string()));
    const CMTime duration = asset->duration();
    const bool playable = asset->isPlayable();
    const std::size_t tracks = asset->tracks().size();
    auto generator = AVAssetImageGenerator::assetImageGeneratorWithAsset(asset);
    generator->setRequestedTimeToleranceBefore(kCMTimeZero);
    generator->setRequestedTimeToleranceAfter(kCMTimeZero);
    NSError error;
    const CGImageRef first = generator->copyCGImageAtTime(kCMTimeZero, nullptr, &error);
    std::printf("  duration %.3f s, %s, %zu track(s); first picture: %s\n", CMTimeGetSeconds(duration),
                playable ? "playable" : "not playable", tracks,
                first ? (std::to_string(first->width()) + "x" + std::to_string(first->height())).c_str()
                      : error.localizedDescription.c_str());
    return 0;
}

// In the child: the asset opened, then 50 exact grabs out of order.
int childGrabs(const fs::path& movie)
{
    const AVAssetRef asset = AVURLAsset::URLAssetWithURL(NSURL::fileURLWithPath(movie.string()));
    const CMTime duration = asset->duration();
    auto generator = AVAssetImageGenerator::assetImageGeneratorWithAsset(asset);
    generator->setRequestedTimeToleranceBefore(kCMTimeZero);
    generator->setRequestedTimeToleranceAfter(kCMTimeZero);
    int answered = 0;
    for (int i = 0; i < kGrabs; ++i) {
        // 50 equal parts of the movie, visited 0, 37, 24, 11, 48...: forward and back.
        const int part = i * 37 % kGrabs;
        const CMTime time = CMTimeMultiplyByRatio(duration, 2 * part + 1, 2 * kGrabs);
        NSError error;
        if (generator->copyCGImageAtTime(time, nullptr, &error))
            ++answered;
    }
    std::printf("  %d of %d grabs answered a picture, the others an error\n", answered, kGrabs);
    return 0;
}

// A longer damaged stream: a healthy one with bytes changed at fixed places, with a fixed seed.
bool makeLongStream(const fs::path& target)
{
    const fs::path healthy = target.parent_path() / "healthy-640x360-60s.m4v";
    const bool made = makeOnce(healthy, [](const fs::path& part) -> std::vector<std::string> {
        return {"ffmpeg", "-v", "error", "-y",    "-f",         "lavfi", "-i",  "testsrc2=size=640x360:rate=25",
                "-t",     "60", "-c:v",  "mpeg4", "-q:v",       "4",     "-bf", "2",
                "-g",     "50", "-f",    "m4v",   part.string()};
    });
    if (!made)
        return false;
    std::error_code error;
    if (fs::exists(target, error))
        return true;
    std::ifstream in(healthy, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> place(64, bytes.size() - 1);
    for (int i = 0; i < 200; ++i)
        bytes[place(random)] ^= static_cast<char>(1 << (i % 8));
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

void report(const char* what, const std::vector<Figures>& runs)
{
    std::vector<double> seconds;
    long peak = 0;
    for (const Figures& f : runs) {
        seconds.push_back(f.seconds);
        peak = std::max(peak, f.peakKilobytes);
    }
    std::printf("  %-34s %9.3f s  %8.1f MB peak\n", what, median(seconds), static_cast<double>(peak) / 1024.0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--child-open") == 0)
        return childOpen(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--child-grabs") == 0)
        return childGrabs(argv[2]);

    RunOptions options = runOptionsFrom(argc, argv, 3, "kadrix-damaged-stream-bench");
    std::vector<fs::path> movies;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--movie")
            movies.emplace_back(argv[i + 1]);
    if (movies.empty()) {
        const fs::path slow = fs::path(KADRIX_DAMAGED_MOVIES) / "slow-1087B.m4v";
        movies.push_back(slow);
        fs::create_directories(options.work);
        const fs::path slowMovie = options.work / "slow-1087B.mov";
        if (!makeOnce(slowMovie, [&](const fs::path& part) -> std::vector<std::string> {
                return {"ffmpeg", "-v", "error", "-y", "-i", slow.string(), "-c", "copy", part.string()};
            })) {
            std::fprintf(stderr, "ffmpeg could not copy the stream into a movie\n");
            return 1;
        }
        movies.push_back(slowMovie);
        const fs::path longStream = options.work / "damaged-640x360-60s.m4v";
        if (!makeLongStream(longStream)) {
            std::fprintf(stderr, "ffmpeg could not make the long stream\n");
            return 1;
        }
        movies.push_back(longStream);
    }
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    bool ok = true;
    for (const fs::path& movie : movies) {
        std::printf("%s (%ju bytes):\n", movie.filename().c_str(), static_cast<std::uintmax_t>(fs::file_size(movie)));
        std::fflush(stdout);
        std::vector<Figures> open, grabs, ffmpeg;
        for (int run = 0; run < options.runs; ++run) {
            open.push_back(measure({self, "--child-open", movie.string()}, run == 0));
            grabs.push_back(measure({self, "--child-grabs", movie.string()}, run == 0));
            ffmpeg.push_back(measure({"ffmpeg", "-v", "quiet", "-i", movie.string(), "-f", "null", "-"}));
            for (const std::vector<Figures>* figures : {&open, &grabs, &ffmpeg})
                ok = ok && figures->back().exitCode == 0;
        }
        report("opening (asset, first picture)", open);
        report("opening and 50 exact grabs", grabs);
        report("ffmpeg -i movie -f null -", ffmpeg);
        std::fflush(stdout);
    }
    return ok ? 0 : 1;
}
