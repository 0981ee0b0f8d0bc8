// Measures what converting pictures costs: 60 consecutive exact frames grabbed in order by one
// image generator at full size (what a player asks for) and scaled to 300 x 300 (thumbnails), on
// movies it makes itself:
//   - 1920x1080 H.264 8-bit BT.709 (the matrix alone);
//   - 1920x1080 HEVC 10-bit BT.709 (the matrix alone, high bit depth);
//   - 1920x1080 and 3840x2160 HEVC 10-bit HDR10 (PQ, BT.2020): tone-mapped in one pass, in slices
//     on the global queue.
// Asked in order, the generator converts each picture while it decodes the next.
// Against ffmpeg decoding the same frames with the same conversion into raw pictures (all its
// threads). Then the 4K HDR picture path alone, without decoding (--path-only: that alone).

#include "Platform/AVFoundation/AVAssetImageGenerator.h"
#include "Platform/AVFoundation/Engine/FrameConverter.h"
#include "Platform/AVFoundation/Engine/VideoFrameReader.h"
#include "Platform/Foundation/NSProcessInfo.h"
#include "bench/BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace Bench;

namespace {

constexpr int kFrames = 60;

struct Movie {
    std::string name;
    fs::path path;
    std::string reference; // ffmpeg's filter for the same conversion
};

Movie makeMovie(const fs::path& work, const std::string& name, const std::string& size, bool hdr, bool tenBit)
{
    Movie movie{name, work / (name + ".mp4"), ""};
    const bool made = makeOnce(movie.path, [&](const fs::path& part) {
        std::vector<std::string> argv = {
            "ffmpeg", "-v",    "error", "-y",
            "-f",     "lavfi", "-i",    "testsrc2=s=" + size + ":r=30:d=" + std::to_string(kFrames / 30 + 1)};
        if (hdr) {
            argv.insert(argv.end(),
                        {"-vf",
                         "format=gbrp,zscale=tin=bt709:pin=bt709:rin=pc:t=smpte2084:p=bt2020:"
                         "m=bt2020nc:r=tv:npl=400,format=yuv420p10le",
                         "-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                         "log-level=error:colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc:"
                         "max-cll=1000,400"});
        } else if (tenBit) {
            argv.insert(argv.end(),
                        {"-vf",
                         "format=yuv420p10le,setparams=colorspace=bt709:color_primaries=bt709:"
                         "color_trc=bt709:range=tv",
                         "-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error"});
        } else {
            argv.insert(argv.end(),
                        {"-vf",
                         "format=yuv420p,setparams=colorspace=bt709:color_primaries=bt709:"
                         "color_trc=bt709:range=tv",
                         "-c:v", "libx264", "-preset", "ultrafast"});
        }
        argv.push_back(part.string());
        return argv;
    });
    if (!made)
        std::fprintf(stderr, "cannot make %s\n", movie.path.c_str());
    movie.reference = hdr ? "zscale=tin=smpte2084:min=bt2020nc:pin=bt2020:rin=tv:npl=100:t=linear:p=bt709,"
                            "format=gbrpf32le,tonemap=tonemap=mobius:desat=0:peak=10,"
                            "zscale=tin=linear:pin=bt709:t=bt709:p=bt709:r=pc:npl=100,format=gbrp,format=bgra"
                          : "format=bgra";
    return movie;
}

// Seconds for the frames in order, at full size or within a box.
double ours(const Movie& movie, CGSize box, int* failures)
{
    auto generator = AVAssetImageGenerator::assetImageGeneratorWithAsset(
        AVURLAsset::URLAssetWithURL(NSURL::fileURLWithPath(movie.path.string())));
    generator->setRequestedTimeToleranceBefore(kCMTimeZero);
    generator->setRequestedTimeToleranceAfter(kCMTimeZero);
    generator->setMaximumSize(box);
    const auto start = Clock::now();
    for (int k = 0; k < kFrames; ++k) {
        NSError error;
        if (!generator->copyCGImageAtTime(CMTimeMake(k, 30), nullptr, &error))
            ++*failures;
    }
    return secondsSince(start);
}

// Seconds for ffmpeg's run; nothing when it fails (a time for no work would flatter it).
std::optional<double> ffmpeg(const Movie& movie, const fs::path& work)
{
    const auto start = Clock::now();
    if (!run({"ffmpeg", "-v", "error", "-y", "-i", movie.path.string(), "-frames:v", std::to_string(kFrames), "-vf",
              movie.reference, "-f", "rawvideo", (work / "ffmpeg.raw").string()}))
        return std::nullopt;
    return secondsSince(start);
}

// The picture path alone on one decoded picture of `movie`: milliseconds a picture (wall and
// CPU) of the converter as it is against the converter with the filters on one thread's scaler,
// in alternating rounds; medians with the lowest and highest.
void picturePath(const Movie& movie, int rounds, int perRound)
{
    NSError error;
    auto reader = MediaEngine::VideoFrameReader::open(movie.path.string(), 0, {0}, &error);
    const AVFrame* frame = reader ? reader->exactFrame(reader->stream()->start_time, &error) : nullptr;
    if (!frame) {
        std::fprintf(stderr, "cannot decode %s\n", movie.path.c_str());
        return;
    }
    MediaEngine::FrameConverter quickest;
    MediaEngine::FrameConverter filters;
    filters.setThreadCount(1);
    filters.setToneMapMethod(MediaEngine::ToneMapper::Method::Filters);
    std::vector<double> wall[2], cpu[2];
    for (int round = 0; round < rounds; ++round)
        for (int which = 0; which < 2; ++which) {
            MediaEngine::FrameConverter& converter = which == 0 ? quickest : filters;
            converter.convert(frame); // tables and graphs made outside the timing
            const double cpuStart = cpuSeconds();
            const auto start = Clock::now();
            for (int i = 0; i < perRound; ++i)
                if (!converter.convert(frame))
                    std::fprintf(stderr, "conversion failed\n");
            wall[which].push_back(1000 * secondsSince(start) / perRound);
            cpu[which].push_back(1000 * (cpuSeconds() - cpuStart) / perRound);
        }
    std::printf("\n%s, the picture path alone (%dx%d, %d rounds of %d), ms a picture:\n", movie.name.c_str(),
                frame->width, frame->height, rounds, perRound);
    const char* names[2] = {"one pass, all cores", "filters, one-thread scaler"};
    for (int which = 0; which < 2; ++which) {
        const auto [low, high] = std::minmax_element(wall[which].begin(), wall[which].end());
        std::printf("  %-28s wall %6.1f (%.1f to %.1f)   CPU %6.1f\n", names[which], median(wall[which]), *low, *high,
                    median(cpu[which]));
    }
    // What would leave a 30 fps player's decoder room, per picture of 4K: an aim of our own
    // beside the real-time goal, which has its own line.
    const double cpuPerPicture = median(cpu[0]) * 3840.0 * 2160 / (static_cast<double>(frame->width) * frame->height);
    std::printf("aim: the picture path within 40 ms of CPU a 4K picture (%.1f ms): %s\n", cpuPerPicture,
                cpuPerPicture <= 40 ? "reached" : "not reached");
}

} // namespace

int main(int argc, char** argv)
{
    fs::path work = fs::temp_directory_path() / "kadrix-bench-picture";
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--work")
            work = argv[++i];
    bool pathOnly = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--path-only")
            pathOnly = true;
    fs::create_directories(work);
    if (pathOnly) {
        std::printf("cores: %llu\n",
                    static_cast<unsigned long long>(NSProcessInfo::processInfo().activeProcessorCount()));
        picturePath(makeMovie(work, "hevc-2160p-hdr10", "3840x2160", true, true), 5, 10);
        return 0;
    }
    std::printf("cores: %llu; %d frames in order, milliseconds per picture (decoding included)\n",
                static_cast<unsigned long long>(NSProcessInfo::processInfo().activeProcessorCount()), kFrames);
    std::printf("%-28s %10s %10s %10s\n", "movie", "full size", "300x300", "ffmpeg");
    const std::vector<Movie> movies = {
        makeMovie(work, "h264-1080p-8bit", "1920x1080", false, false),
        makeMovie(work, "hevc-1080p-10bit", "1920x1080", false, true),
        makeMovie(work, "hevc-1080p-hdr10", "1920x1080", true, true),
        makeMovie(work, "hevc-2160p-hdr10", "3840x2160", true, true),
    };
    double uhdFull = 0;
    for (const Movie& movie : movies) {
        int failures = 0;
        const double full = ours(movie, CGSizeZero, &failures);
        if (&movie == &movies.back())
            uhdFull = 1000 * full / kFrames;
        const double small = ours(movie, CGSizeMake(300, 300), &failures);
        const std::optional<double> reference = ffmpeg(movie, work);
        char referenceText[32] = "failed";
        if (reference)
            std::snprintf(referenceText, sizeof referenceText, "%.1f", 1000 * *reference / kFrames);
        std::printf("%-28s %10.1f %10.1f %10s%s\n", movie.name.c_str(), 1000 * full / kFrames, 1000 * small / kFrames,
                    referenceText, failures ? "  (failures)" : "");
    }
    std::printf("goal: 4K HEVC 10-bit HDR10 at full size within 33 ms a picture, decoding included (%.1f ms): %s\n",
                uhdFull, uhdFull <= 33 ? "met" : "NOT met");
    picturePath(movies.back(), 5, 10);
    return 0;
}
