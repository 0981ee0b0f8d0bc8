/*
 * Runs the ffprobe and ffmpeg executables as child processes and turns what they write into maps,
 * counts, frame lists and pixel arrays. The three probing functions read the tool's standard
 * output as text, one record a line, through lines(). decodeFrames() instead has ffmpeg fill a
 * temporary file from scratchFile() and cuts its bytes into pictures by the size the caller gave.
 * No state is kept between calls, and a tool that fails is reported through the return value.
 */
#include "tests/Support/FfmpegTools.h"

#include "tests/Support/Fixtures.h"
#include "tests/Support/Process.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <unistd.h>

namespace OrbelTest {
namespace {

// ffmpeg's bgra bytes read as 32-bit words are 0xAARRGGBB only on a little-endian machine.
static_assert(std::endian::native == std::endian::little);

// Blank lines are dropped and a trailing carriage return is cut off, so the number of entries can
// serve as a number of records, as countStreams() uses it.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            all.push_back(line);
    }
    return all;
}

// A new empty file of our own for ffmpeg to fill; empty path when none can be made.
std::filesystem::path scratchFile()
{
    std::error_code error;
    // When no temporary directory is found the path before the slash is empty, and the file is
    // made in the working directory. mkstemp() then replaces the X's in place, so the pattern ends
    // up as the real name.
    auto pattern = (std::filesystem::temp_directory_path(error) / "orbel-decoded-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return {};
    ::close(fd);
    return pattern;
}

} // namespace

std::optional<std::map<std::string, std::string>> probeStreams(const std::filesystem::path& movie,
                                                               const std::string& streams, const std::string& entries,
                                                               bool countFrames)
{
    std::vector<std::string> argv = {ffprobeExecutable().string(), "-v", "error"};
    if (countFrames)
        argv.push_back("-count_frames");
    argv.insert(
        argv.end(),
        {"-select_streams", streams, "-show_entries", entries, "-of", "default=noprint_wrappers=1", movie.string()});
    const ProcessResult result = runProcess(argv);
    if (!result.succeeded())
        return std::nullopt;
    std::map<std::string, std::string> values;
    for (const auto& line : lines(result.standardOutput)) {
        // Split at the first equals sign, so a value may hold more of them: "a=b=c" gives "a" and
        // "b=c". When several streams print the same key, emplace() keeps the first one's value.
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            values.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    return values;
}

int countStreams(const std::filesystem::path& movie, const std::string& kind)
{
    const ProcessResult result = runProcess({ffprobeExecutable().string(), "-v", "error", "-select_streams", kind,
                                             "-show_entries", "stream=index", "-of", "csv=p=0", movie.string()});
    if (!result.succeeded())
        return -1;
    // Each stream prints its index on a line of its own: indices 1 and 2 make two lines, hence 2.
    // A readable file without such streams gives 0, not -1.
    return static_cast<int>(lines(result.standardOutput).size());
}

std::vector<ProbedFrame> probeFrames(const std::filesystem::path& movie)
{
    const ProcessResult result =
        runProcess({ffprobeExecutable().string(), "-v", "error", "-select_streams", "v:0", "-show_entries",
                    "frame=key_frame,pict_type", "-of", "csv=p=0", movie.string()});
    std::vector<ProbedFrame> frames;
    if (!result.succeeded())
        return frames;
    for (const auto& line : lines(result.standardOutput)) {
        // "1,I" (with extra fields when the frame carries side data)
        const auto comma = line.find(',');
        // The picture type is the character after the comma, so a line that ends there has none
        // and is skipped.
        if (comma == std::string::npos || comma + 1 >= line.size())
            continue;
        frames.push_back({line.substr(0, comma) == "1", line[comma + 1]});
    }
    return frames;
}

DecodedFrames decodeFrames(const std::filesystem::path& movie, const DecodeRequest& request)
{
    DecodedFrames decoded;
    decoded.width = request.width;
    decoded.height = request.height;
    const std::size_t frameBytes = request.width * request.height * 4;
    // Also keeps the remainder taken further down from dividing by zero.
    if (frameBytes == 0) {
        decoded.error = "no picture size given";
        return decoded;
    }

    std::string filter;
    // The quotes keep the comma inside eq() from ending the filter; frame 7 gives
    // select='eq(n,7)'.
    if (request.onlyFrame)
        filter = "select='eq(n," + std::to_string(*request.onlyFrame) + ")'";
    if (!request.filter.empty())
        filter += (filter.empty() ? "" : ",") + request.filter;

    const auto output = scratchFile();
    if (output.empty()) {
        decoded.error = "cannot make a temporary file";
        return decoded;
    }
    // The output file already exists, empty, so ffmpeg needs -y to overwrite it without asking.
    std::vector<std::string> argv = {ffmpegExecutable().string(), "-hide_banner", "-nostdin", "-v", "error", "-y"};
    // The processor features the test process runs with (see OrbelTest::limitProcessorFeatures()).
    if (const char* flags = std::getenv("ORBEL_TEST_CPU_FLAGS"); flags && *flags)
        argv.insert(argv.end(), {"-cpuflags", flags});
    // An input option: it must come before the -i it applies to.
    if (!request.honourRotation)
        argv.push_back("-noautorotate");
    argv.insert(argv.end(), {"-i", movie.string(), "-map", "0:v:0"});
    if (!filter.empty())
        argv.insert(argv.end(), {"-filter:v", filter});
    // Lets ffmpeg stop after the chosen picture instead of reading the movie to its end.
    if (request.onlyFrame)
        argv.insert(argv.end(), {"-frames:v", "1"});
    // With passthrough ffmpeg neither repeats nor drops pictures to even out the frame rate, so
    // picture k of the file is the k-th one that left the filters.
    argv.insert(argv.end(), {"-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "bgra", output.string()});

    const ProcessResult result = runProcess(argv);
    std::ifstream in(output, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::error_code ignored;
    // Removed before the result is judged, so that the failure return leaves no file behind
    // either.
    std::filesystem::remove(output, ignored);
    // A size that is no whole number of pictures means the caller's width and height do not match
    // the output. At 320x240 a picture is 307200 bytes, so 614400 bytes are two pictures and
    // 614000 are an error.
    if (!result.succeeded() || bytes.empty() || bytes.size() % frameBytes != 0) {
        decoded.error = "ffmpeg exit " + std::to_string(result.exitCode) + ", " + std::to_string(bytes.size())
            + " bytes for pictures of " + std::to_string(frameBytes) + ": " + result.standardError;
        return decoded;
    }
    for (std::size_t offset = 0; offset < bytes.size(); offset += frameBytes) {
        std::vector<std::uint32_t> pixels(request.width * request.height);
        std::memcpy(pixels.data(), bytes.data() + offset, frameBytes);
        decoded.frames.push_back(std::move(pixels));
    }
    return decoded;
}

} // namespace OrbelTest
