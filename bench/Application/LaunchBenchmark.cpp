// Launch benchmark: the time from starting `Kadrix movie.mp4` to the first paint of the
// document window (the program reports the shared monotonic clock at that paint), with a warm
// file cache, each round in a fresh data folder so that no earlier window comes back. The
// peer, in the same run: the ffmpeg tool decoding the first frame of the same movie.

#include "OrbelAppKit/Core/Sources/Components/ApplicationRater/ApplicationRater.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Launch.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Proxy.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "bench/BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

#ifndef ORBEL_BENCH_WORK_DIR
#define ORBEL_BENCH_WORK_DIR "bench-work/launch"
#endif

namespace fs = std::filesystem;

namespace {

long long nowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Bench::Clock::now().time_since_epoch()).count();
}

// A home of its own: the settings say this version has launched before and was rated, so that
// neither the welcome window nor the rating prompt comes up.
void prepareHome(const fs::path& home)
{
    fs::remove_all(home);
    for (const char* name : {"config", "data", "cache", "runtime"})
        fs::create_directories(home / name);
    fs::permissions(home / "runtime", fs::perms::owner_all);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
    setup(Defaults);
    Defaults[std::string(RaterWakeUpDateKey)] = NSDate::dateWithTimeIntervalSinceNow(365 * 86400.0);
    Defaults->synchronize();
}

// Seconds from the start of the program to its report; negative when it did not report.
double launchOnce(const std::string& program, const fs::path& movie, const fs::path& home)
{
    // Each round starts without the previous round's restored window.
    fs::remove_all(home / "data");
    fs::create_directories(home / "data");
    const long long start = nowNanoseconds();
    const OrbelTest::ProcessResult result =
        OrbelTest::runProcess({program, movie.string()}, {std::nullopt, std::chrono::seconds(60)});
    const auto at = result.standardOutput.find("first-paint ");
    if (at == std::string::npos) {
        std::cerr << "no report (exit " << result.exitCode << "): " << result.standardError << "\n";
        return -1;
    }
    const long long painted = std::stoll(result.standardOutput.substr(at + 12));
    return double(painted - start) / 1e9;
}

double ffmpegFirstFrame(const fs::path& movie)
{
    const auto start = Bench::Clock::now();
    const auto result = OrbelTest::runProcess(
        {"ffmpeg", "-v", "error", "-i", movie.string(), "-frames:v", "1", "-f", "image2", "-y", "/dev/null"});
    return result.succeeded() ? Bench::secondsSince(start) : -1;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 7;
    fs::path work = ORBEL_BENCH_WORK_DIR;
    std::string program = KADRIX_PROGRAM;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--rounds")
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--work")
            work = argv[i + 1];
        else if (option == "--program")
            program = argv[i + 1];
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::cerr << "bench_launch needs a display: run it under xvfb-run -a\n";
        return 1;
    }
    fs::create_directories(work);
    const fs::path movie = work / "movie-1080p.mp4";
    if (!Bench::makeOnce(movie, [](const fs::path& out) {
            return std::vector<std::string>{
                "ffmpeg",  "-v", "error",     "-f",      "lavfi",   "-i",       "testsrc2=size=1920x1080:rate=30",
                "-t",      "20", "-c:v",      "libx264", "-preset", "veryfast", "-pix_fmt",
                "yuv420p", "-y", out.string()};
        })) {
        std::cerr << "cannot make the 1080p movie\n";
        return 1;
    }
    const fs::path home = work / "home";
    prepareHome(home);
    ::setenv("KADRIX_REPORT_FIRST_PAINT", "quit", 1);
    if (::getuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);

    // Warm the file cache (program, libraries, movie) once, unmeasured.
    launchOnce(program, movie, home);
    ffmpegFirstFrame(movie);

    std::vector<double> launches, peers;
    for (int round = 0; round < rounds; ++round) {
        const double launch = launchOnce(program, movie, home);
        const double peer = ffmpegFirstFrame(movie);
        if (launch > 0)
            launches.push_back(launch);
        if (peer > 0)
            peers.push_back(peer);
        std::printf("round %d: Kadrix first paint %.3f s, ffmpeg first frame %.3f s\n", round + 1, launch, peer);
    }
    std::printf("median over %zu rounds: Kadrix command to first paint %.3f s (goal under 1 s); "
                "ffmpeg first frame %.3f s\n",
                launches.size(), Bench::median(launches), Bench::median(peers));
    return launches.size() == std::size_t(rounds) ? 0 : 1;
}
