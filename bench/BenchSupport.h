#pragma once

#include "tests/Support/Process.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

// What the benchmarks share: wall-clock and processor time, medians, the ffmpeg tool run to its
// end, and movies made once in the work folder.
namespace Bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor time of the whole process, all threads.
inline double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// 0 for no values.
// The process's peak resident size in kilobytes (VmHWM), or -1 when it cannot be read.
inline long peakKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A tool (ffmpeg) run to its end; making a movie takes minutes on few cores.
inline bool run(const std::vector<std::string>& argv)
{
    return OrbelTest::runShowingErrors(argv, std::chrono::hours(1));
}

// Makes `target` with the tool unless it is there already. `command` is given the file to write:
// a part beside the target with the same extension (ffmpeg picks the container from it), renamed
// over the target only when the tool succeeds, so that an interrupted run never leaves a partial
// movie that a later run would take for a whole one. Says what it makes, since that can take
// minutes.
inline bool makeOnce(const std::filesystem::path& target,
                     const std::function<std::vector<std::string>(const std::filesystem::path& part)>& command)
{
    std::error_code error;
    if (std::filesystem::exists(target, error))
        return true;
    std::printf("making %s ...\n", target.c_str());
    std::fflush(stdout);
    const std::filesystem::path part =
        target.parent_path() / (target.stem().string() + ".partial" + target.extension().string());
    if (!run(command(part))) {
        std::filesystem::remove(part, error);
        return false;
    }
    std::filesystem::rename(part, target, error);
    return !error;
}

// The two options most benchmarks take: --runs N (at least 1) and --work FOLDER.
struct RunOptions {
    int runs;
    std::filesystem::path work;
};

inline RunOptions runOptionsFrom(int argc, char** argv, int defaultRuns, const std::string& workName)
{
    RunOptions options{defaultRuns, std::filesystem::temp_directory_path() / workName};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--runs")
            options.runs = std::max(1, std::atoi(argv[i + 1]));
        else if (name == "--work")
            options.work = argv[i + 1];
    }
    return options;
}

} // namespace Bench
