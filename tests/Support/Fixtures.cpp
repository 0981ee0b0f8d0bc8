#include "tests/Support/Fixtures.h"

#include "tests/Support/Process.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <ostream>
#include <optional>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#ifndef ORBEL_FIXTURES_DIR
#define ORBEL_FIXTURES_DIR "fixtures"
#endif
#ifndef ORBEL_FFMPEG_EXECUTABLE
#define ORBEL_FFMPEG_EXECUTABLE "ffmpeg"
#endif
#ifndef ORBEL_FFPROBE_EXECUTABLE
#define ORBEL_FFPROBE_EXECUTABLE "ffprobe"
#endif

namespace OrbelTest {
namespace {

// Part of every cache key: raise it to remake every fixture even when no recipe text changed
// (for instance after a change in how a recipe's output is post-processed).
constexpr const char* kRecipeVersion = "1";

// The frame index as black and white cells (see FrameIndex.h), drawn with geq on a picture of one
// pixel per cell, then enlarged without smoothing: geq runs on 48 pixels a frame, not 76800.
// Luma only (chroma stays neutral), directly in the output's YUV format so the levels stay 16/235.
//   ld(0): cell number in reading order; ld(1): position among the 44 cells after the corners.
constexpr const char* kIndexExpression =
    "st(0,Y*8+X);"
    "st(1,ld(0)-1-gte(ld(0),8)-gte(ld(0),41));"
    "if(eq(ld(0),0),235,"
    "if(eq(ld(0),7)+eq(ld(0),40)+eq(ld(0),47),16,"
    "16+219*abs(mod(floor(N/pow(2,floor(ld(1)/2))),2)-mod(ld(1),2))))";

std::string indexFilter(int frames, const char* pixelFormat, int width, int height)
{
    return "trim=end_frame=" + std::to_string(frames) + ",format=" + pixelFormat + ",geq=lum='" + kIndexExpression
        + "':cb=128:cr=128,scale=" + std::to_string(width) + ":" + std::to_string(height) + ":flags=neighbor";
}

const std::vector<std::string> kH264 = {
    "-c:v", "libx264", "-preset", "ultrafast",
    "-x264-params", "keyint=50:min-keyint=50:scenecut=0:bframes=3:b-adapt=0"};

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

enum class RecipeKind { Ffmpeg, Text, HalfOfSource };

// Internal steps: the public fixtures, in enum order, then intermediate files.
enum Step : std::size_t {
    kIndex25, kIndex2997, kRotated90, kRotated180, kRotated270, kOddSize, kAudioOnly, kCoverArt, kTruncated,
    kTextAsMov, kEmpty,
    kIndex25FastStart,
    kStepCount
};

struct Recipe {
    std::string name;
    std::string extension;
    RecipeKind kind = RecipeKind::Ffmpeg;
    // ffmpeg's arguments between the common options and the output file; "{in}" is the source's path.
    std::vector<std::string> arguments;
    std::string text;
    std::optional<Step> source;
    FixtureFacts facts{};
};

constexpr FixtureFacts kNoVideo{0, 0, 1, 0, 0, 0, 0, false};

std::vector<std::string> indexedMovie(const char* rate, int frames, const char* seconds)
{
    return concat({
        {"-f", "lavfi", "-i", std::string("nullsrc=s=8x6:r=") + rate,
         "-f", "lavfi", "-i", std::string("sine=frequency=440:sample_rate=48000:duration=") + seconds,
         "-map", "0:v", "-map", "1:a",
         "-filter:v", indexFilter(frames, "yuv420p", 320, 240)},
        kH264,
        {"-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "64k"},
    });
}

std::vector<std::string> rotatedCopy(int rotateTag)
{
    return {"-i", "{in}", "-map", "0", "-c", "copy", "-metadata:s:v:0", "rotate=" + std::to_string(rotateTag)};
}

std::array<Recipe, kStepCount> makeRecipes()
{
    std::array<Recipe, kStepCount> r;
    const FixtureFacts index25{125, 25, 1, 320, 240, 50, 0, true};

    r[kIndex25] = {"Index25", ".mp4", RecipeKind::Ffmpeg, indexedMovie("25", 125, "5"), {}, {}, index25};
    r[kIndex2997] = {"Index2997", ".mp4", RecipeKind::Ffmpeg, indexedMovie("30000/1001", 150, "5.005"), {}, {},
                     {150, 30000, 1001, 320, 240, 50, 0, true}};

    // The rotate tag counts the other way round from the turn shown (see Fixtures.h).
    const std::array<std::pair<Step, int>, 3> turns{{{kRotated90, 90}, {kRotated180, 180}, {kRotated270, 270}}};
    for (const auto& [step, clockwise] : turns) {
        FixtureFacts facts = index25;
        facts.rotationDegrees = clockwise;
        r[step] = {"Rotated" + std::to_string(clockwise), ".mp4", RecipeKind::Ffmpeg,
                   rotatedCopy((360 - clockwise) % 360), {}, kIndex25, facts};
    }

    // x264 refuses odd sizes in 4:2:0 and 4:2:2; 4:4:4 has no chroma subsampling to round.
    r[kOddSize] = {"OddSize", ".mp4", RecipeKind::Ffmpeg,
                   concat({{"-f", "lavfi", "-i", "nullsrc=s=8x6:r=25", "-filter:v", indexFilter(50, "yuv444p", 161, 91)},
                           kH264,
                           {"-pix_fmt", "yuv444p"}}),
                   {}, {}, {50, 25, 1, 161, 91, 50, 0, false}};

    FixtureFacts audio = kNoVideo;
    audio.hasAudio = true;
    r[kAudioOnly] = {"AudioOnly", ".m4a", RecipeKind::Ffmpeg,
                     {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3", "-c:a", "aac", "-b:a", "64k"},
                     {}, {}, audio};
    // The picture source must end by itself (d=1 at 1 fps: one picture): the muxer writes the
    // attached picture when its stream ends.
    r[kCoverArt] = {"CoverArt", ".m4a", RecipeKind::Ffmpeg,
                    {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3",
                     "-f", "lavfi", "-i", "color=c=orange:s=64x64:r=1:d=1",
                     "-map", "0:a", "-map", "1:v", "-c:a", "aac", "-b:a", "64k",
                     "-c:v", "png", "-disposition:v:0", "attached_pic"},
                    {}, {}, audio};

    // The header first, so that the cut file still opens and claims every frame.
    r[kIndex25FastStart] = {"Index25FastStart", ".mp4", RecipeKind::Ffmpeg,
                            {"-i", "{in}", "-map", "0", "-c", "copy", "-movflags", "+faststart"}, {}, kIndex25, index25};
    r[kTruncated] = {"Truncated", ".mp4", RecipeKind::HalfOfSource, {}, {}, kIndex25FastStart, index25};

    r[kTextAsMov] = {"TextAsMov", ".mov", RecipeKind::Text, {},
                     "This is a plain text file that only pretends to be a QuickTime movie.\n", {}, kNoVideo};
    r[kEmpty] = {"Empty", ".mov", RecipeKind::Text, {}, {}, {}, kNoVideo};
    return r;
}

const std::array<Recipe, kStepCount>& recipes()
{
    static const std::array<Recipe, kStepCount> table = makeRecipes();
    return table;
}

Step stepOf(FixtureMovie movie)
{
    const auto step = static_cast<std::size_t>(movie);
    if (step > kEmpty)
        throw std::invalid_argument("unknown fixture movie " + std::to_string(step));
    return static_cast<Step>(step);
}

// FNV-1a: a stable hash, the same in every build and process.
class RecipeHash {
public:
    void add(const std::string& text)
    {
        for (const unsigned char c : text) {
            m_value ^= c;
            m_value *= 0x100000001b3ULL;
        }
        m_value ^= 0xff; // separator: ("ab","c") and ("a","bc") differ
        m_value *= 0x100000001b3ULL;
    }
    std::string hex() const
    {
        char buffer[17];
        std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(m_value));
        return std::string(buffer, 12);
    }

private:
    std::uint64_t m_value = 0xcbf29ce484222325ULL;
};

std::string recipeKey(Step step)
{
    const Recipe& recipe = recipes()[step];
    RecipeHash hash;
    hash.add(kRecipeVersion);
    hash.add(recipe.name);
    hash.add(recipe.extension);
    hash.add(std::to_string(static_cast<int>(recipe.kind)));
    for (const auto& argument : recipe.arguments)
        hash.add(argument);
    hash.add(recipe.text);
    if (recipe.source)
        hash.add(recipeKey(*recipe.source));
    return hash.hex();
}

std::string errnoText(const std::string& what, const std::filesystem::path& path)
{
    return what + " " + path.string() + ": " + std::strerror(errno);
}

// An exclusive flock held while one fixture is made. flock belongs to the open file description,
// so it also keeps apart two threads of one process; it disappears with a crashed holder.
class FixtureLock {
public:
    explicit FixtureLock(const std::filesystem::path& path)
        : m_fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        if (m_fd < 0)
            throw std::runtime_error(errnoText("cannot open the lock file", path));
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                const std::string message = errnoText("cannot lock", path);
                ::close(m_fd);
                throw std::runtime_error(message);
            }
        }
    }
    ~FixtureLock() { ::close(m_fd); } // closing releases the lock
    FixtureLock(const FixtureLock&) = delete;
    FixtureLock& operator=(const FixtureLock&) = delete;

private:
    int m_fd;
};

bool isPresent(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

void removeQuietly(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string readPrefix(const std::filesystem::path& path, std::uintmax_t count)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(count), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

void runFfmpeg(const Recipe& recipe, const std::filesystem::path& input, const std::filesystem::path& output)
{
    std::vector<std::string> argv = {ffmpegExecutable().string(), "-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
    for (const auto& argument : recipe.arguments)
        argv.push_back(argument == "{in}" ? input.string() : argument);
    argv.push_back(output.string());

    const ProcessResult result = runProcess(argv);
    std::error_code error;
    const bool made = std::filesystem::file_size(output, error) > 0 && !error;
    if (result.succeeded() && made)
        return;
    std::string message = "ffmpeg could not make the fixture movie " + recipe.name + " (exit status "
        + std::to_string(result.exitCode) + "):\n" + result.standardError;
    if (result.succeeded())
        message += "\n(it wrote no output)";
    throw std::runtime_error(message);
}

std::filesystem::path make(Step step, const std::filesystem::path& directory)
{
    const Recipe& recipe = recipes()[step];
    const std::string stem = recipe.name + "-" + recipeKey(step);
    const auto target = directory / (stem + recipe.extension);
    // A fixture only ever appears by rename, complete: seeing it means it is ready.
    if (isPresent(target))
        return target;

    std::filesystem::create_directories(directory);
    const FixtureLock lock(directory / ("." + stem + ".lock"));
    if (isPresent(target))
        return target; // made by another process while we waited

    // Parts left by a maker that died: nobody else writes this fixture while we hold the lock.
    const std::string partPrefix = "." + stem + ".part-";
    std::error_code listError;
    for (const auto& entry : std::filesystem::directory_iterator(directory, listError)) {
        if (entry.path().filename().string().rfind(partPrefix, 0) == 0)
            removeQuietly(entry.path());
    }

    const std::filesystem::path source = recipe.source ? make(*recipe.source, directory) : std::filesystem::path();
    const auto part = directory / (partPrefix + std::to_string(::getpid()) + recipe.extension);
    try {
        switch (recipe.kind) {
        case RecipeKind::Ffmpeg:
            runFfmpeg(recipe, source, part);
            break;
        case RecipeKind::Text:
            writeFile(part, recipe.text);
            break;
        case RecipeKind::HalfOfSource:
            writeFile(part, readPrefix(source, std::filesystem::file_size(source) / 2));
            break;
        }
        std::filesystem::rename(part, target);
    } catch (...) {
        removeQuietly(part);
        throw;
    }
    return target;
}

std::filesystem::path executableFromEnvironment(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    return (value && *value) ? std::filesystem::path(value) : std::filesystem::path(fallback);
}

} // namespace

std::filesystem::path fixturePath(FixtureMovie movie)
{
    return fixturePath(movie, fixtureCacheDirectory());
}

std::filesystem::path fixturePath(FixtureMovie movie, const std::filesystem::path& cacheDirectory)
{
    return make(stepOf(movie), cacheDirectory);
}

FixtureFacts fixtureFacts(FixtureMovie movie)
{
    return recipes()[stepOf(movie)].facts;
}

std::string fixtureName(FixtureMovie movie)
{
    return recipes()[stepOf(movie)].name;
}

void PrintTo(FixtureMovie movie, std::ostream* out)
{
    const auto step = static_cast<std::size_t>(movie);
    *out << (step <= kEmpty ? recipes()[step].name : "FixtureMovie(" + std::to_string(step) + ")");
}

std::filesystem::path fixtureCacheDirectory()
{
    return ORBEL_FIXTURES_DIR;
}

std::filesystem::path ffmpegExecutable()
{
    return executableFromEnvironment("ORBEL_TEST_FFMPEG", ORBEL_FFMPEG_EXECUTABLE);
}

std::filesystem::path ffprobeExecutable()
{
    return executableFromEnvironment("ORBEL_TEST_FFPROBE", ORBEL_FFPROBE_EXECUTABLE);
}

} // namespace OrbelTest
