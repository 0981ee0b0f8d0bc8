// Measures how long the clean aperture of a movie file takes to find when the movie's header is
// padded with empty boxes and empty tracks ahead of its picture track, as a hostile file may be
// (FFmpeg opens such a file as usual): by default 99,000 empty boxes and 100 empty tracks, an
// 800 KB header. Prints the seconds per look (median of --runs) and the box headers read.
//   build/release/bench/Media/bench_clean_aperture [--runs N] [--work DIR] [--boxes N] [--tracks N]

#include "Platform/CoreMedia/CMFormatDescription.h"
#include "bench/BenchSupport.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Bench;

namespace {

std::uint32_t bigEndian(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | std::uint8_t(bytes[at + i]);
    return value;
}

void putBigEndian(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
}

// The offset of the first box of the type between `start` and `end`, or npos.
std::size_t findBox(const std::string& bytes, std::size_t start, std::size_t end, const char* type)
{
    for (std::size_t at = start; at + 8 <= end;) {
        if (bytes.compare(at + 4, 4, type) == 0)
            return at;
        const std::uint32_t size = bigEndian(bytes, at);
        if (size < 8)
            break;
        at += size;
    }
    return std::string::npos;
}

} // namespace

int main(int argc, char** argv)
{
    const RunOptions options = runOptionsFrom(argc, argv, 5, "kadrix-bench-clean-aperture");
    // FFmpeg warns about every empty track as it opens the movie.
    av_log_set_level(AV_LOG_ERROR);
    std::uint32_t emptyBoxes = 99000, emptyTracks = 100;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--boxes")
            emptyBoxes = std::uint32_t(std::atol(argv[i + 1]));
        else if (name == "--tracks")
            emptyTracks = std::uint32_t(std::atol(argv[i + 1]));
    }
    fs::create_directories(options.work);
    // The samples come before the header, so that growing the header moves none of them.
    const fs::path plain = options.work / "plain.mov";
    if (!makeOnce(plain, [](const fs::path& part) {
            return std::vector<std::string>{
                "ffmpeg",    "-v", "error", "-y",    "-f",         "lavfi", "-i", "testsrc=size=64x48:rate=5",
                "-frames:v", "3",  "-c:v",  "mpeg4", part.string()};
        }))
        return 1;
    std::ifstream in(plain, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t moov = findBox(bytes, 0, bytes.size(), "moov");
    const std::size_t mvhd =
        moov == std::string::npos ? moov : findBox(bytes, moov + 8, moov + bigEndian(bytes, moov), "mvhd");
    if (mvhd == std::string::npos) {
        std::fprintf(stderr, "no movie header in %s\n", plain.c_str());
        return 1;
    }
    std::string padding;
    for (std::uint32_t i = 0; i < emptyBoxes; ++i)
        padding += std::string("\0\0\0\x08"
                               "free",
                               8);
    for (std::uint32_t i = 0; i < emptyTracks; ++i)
        padding += std::string("\0\0\0\x08"
                               "trak",
                               8);
    bytes.insert(mvhd + bigEndian(bytes, mvhd), padding);
    putBigEndian(bytes, moov, bigEndian(bytes, moov) + std::uint32_t(padding.size()));
    const fs::path padded = options.work / "padded.mov";
    std::ofstream(padded, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));

    std::vector<double> seconds;
    std::size_t boxesRead = 0;
    bool described = false;
    for (int run = 0; run < options.runs; ++run) {
        const Clock::time_point start = Clock::now();
        const CMMovieFileCleanAperture found = CMCleanApertureOfMovieFile(padded.string());
        seconds.push_back(secondsSince(start));
        boxesRead = found.boxesRead;
    }
    const Clock::time_point start = Clock::now();
    described = CMVideoFormatDescriptionCreateForMovieFile(NSURL::fileURLWithPath(padded.string())) != nullptr;
    const double wholeDescription = secondsSince(start);
    std::printf("header of %zu bytes (%u empty boxes, %u empty tracks)\n", padding.size(), emptyBoxes, emptyTracks);
    std::printf("clean aperture: %.4f s median of %d, %zu box headers read\n", median(seconds), options.runs,
                boxesRead);
    std::printf("format description (FFmpeg's opening included): %.4f s, %s\n", wholeDescription,
                described ? "described" : "not described");
    return 0;
}
