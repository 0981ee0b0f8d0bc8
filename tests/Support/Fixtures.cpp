#include "tests/Support/Fixtures.h"

#include "tests/Support/Process.h"

#include <algorithm>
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
constexpr const char* kIndexExpression = "st(0,Y*8+X);"
                                         "st(1,ld(0)-1-gte(ld(0),8)-gte(ld(0),41));"
                                         "if(eq(ld(0),0),235,"
                                         "if(eq(ld(0),7)+eq(ld(0),40)+eq(ld(0),47),16,"
                                         "16+219*abs(mod(floor(N/pow(2,floor(ld(1)/2))),2)-mod(ld(1),2))))";

// Square pixels whatever the size: scale would otherwise keep the source's shape through the pixel
// aspect (an odd size would come out anamorphic).
std::string indexFilter(int frames, const char* pixelFormat, int width, int height)
{
    return "trim=end_frame=" + std::to_string(frames) + ",format=" + pixelFormat + ",geq=lum='" + kIndexExpression
        + "':cb=128:cr=128,scale=" + std::to_string(width) + ":" + std::to_string(height) + ":flags=neighbor,setsar=1";
}

const std::vector<std::string> kH264 = {"-c:v",         "libx264",
                                        "-preset",      "ultrafast",
                                        "-x264-params", "keyint=50:min-keyint=50:scenecut=0:bframes=3:b-adapt=0"};

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// ZeroHeaderDurations: the source with the durations of its QuickTime/MP4 headers (mvhd, tkhd, mdhd)
// set to 0.
enum class RecipeKind { Ffmpeg, Text, HalfOfSource, ZeroHeaderDurations };

// Internal steps: the public fixtures, in enum order, then intermediate files.
enum Step : std::size_t {
    kIndex25,
    kIndex2997,
    kRotated90,
    kRotated180,
    kRotated270,
    kOddSize,
    kAudioOnly,
    kCoverArt,
    kTruncated,
    kTextAsMov,
    kEmpty,
    kAnamorphic,
    kHEVC10Bit,
    kChroma422,
    kChroma444,
    kHDR10,
    kHLG,
    kUnlabelled720,
    kUnlabelled360,
    kVariableFrameRate,
    kTallHDR10,
    kTwoVideoTracks,
    kDelayedVideo,
    kAllIntraMJPEG,
    kAllIntraProRes,
    kOutOfRangeColour,
    kZeroDurations,
    kStreamedMatroska,
    kPictureAsMov,
    kIndex25FastStart,
    kDelayedVideoSource,
    kZeroDurationsSource,
    kStepCount
};
constexpr Step kLastPublicStep = kPictureAsMov;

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
        {"-f", "lavfi", "-i", std::string("nullsrc=s=8x6:r=") + rate, "-f", "lavfi", "-i",
         std::string("sine=frequency=440:sample_rate=48000:duration=") + seconds, "-map", "0:v", "-map", "1:a",
         "-filter:v", indexFilter(frames, "yuv420p", 320, 240)},
        kH264,
        {"-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "64k"},
    });
}

// HEVC without x265's banner on the console and its encoder string in the stream.
std::vector<std::string> hevc(const std::string& parameters)
{
    return {"-c:v",
            "libx265",
            "-preset",
            "ultrafast",
            "-x265-params",
            "log-level=error:info=0:keyint=5:min-keyint=5:scenecut=0" + (parameters.empty() ? "" : ":" + parameters),
            "-tag:v",
            "hvc1"};
}

const std::vector<std::string> kH264ShortGop = {"-c:v",      "libx264",      "-preset",
                                                "ultrafast", "-x264-params", "keyint=5:min-keyint=5:scenecut=0"};

// Four inputs of one colour each, 160x90, 10 frames at 25 fps.
std::vector<std::string> patchInputs(const std::array<std::string, 4>& colours)
{
    std::vector<std::string> inputs;
    for (const auto& colour : colours)
        inputs.insert(inputs.end(), {"-f", "lavfi", "-i", "color=c=" + colour + ":s=160x90:r=25:d=0.4"});
    return inputs;
}

std::string hexColour(std::uint32_t rgb)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(rgb & 0xffffff));
    return text;
}

// The four colours in the quarters, converted to limited-range BT.709 Y'CbCr and labelled so.
std::vector<std::string> patchMovie(const char* pixelFormat, const std::vector<std::string>& codec)
{
    const std::string convert = std::string("format=rgb24,scale=out_color_matrix=bt709:out_range=tv,format=")
        + pixelFormat + ",setparams=colorspace=bt709:color_primaries=bt709:color_trc=bt709:range=tv";
    return concat({
        patchInputs({hexColour(kPatchColours[0]), hexColour(kPatchColours[1]), hexColour(kPatchColours[2]),
                     hexColour(kPatchColours[3])}),
        {"-filter_complex", "[0][1]hstack[top];[2][3]hstack[bottom];[top][bottom]vstack," + convert, "-frames:v", "10"},
        codec,
        {"-pix_fmt", pixelFormat},
    });
}

// BT.709 colours placed at a light level in BT.2020 with an HDR transfer: zscale's nominal peak
// (npl) is the light that SDR white stands for.
std::vector<std::string> hdrMovie(const char* transfer, const std::string& encoderParameters)
{
    const std::string toHdr =
        std::string("format=gbrp,zscale=tin=bt709:pin=bt709:rin=pc:t=") + transfer + ":p=bt2020:m=bt2020nc:r=tv:npl=";
    const auto patch = [&](int input, int nits, const char* name) {
        return "[" + std::to_string(input) + "]" + toHdr + std::to_string(nits) + ",format=yuv420p10le[" + name + "]";
    };
    return concat({
        patchInputs({hexColour(kPatchColours[0]), "white", "white", hexColour(kPatchColours[2])}),
        {"-filter_complex",
         patch(0, 203, "a") + ";" + patch(1, 203, "b") + ";" + patch(2, 1000, "c") + ";" + patch(3, 203, "d")
             + ";[a][b]hstack[top];[c][d]hstack[bottom];[top][bottom]vstack",
         "-frames:v", "10"},
        hevc(encoderParameters),
        {"-pix_fmt", "yuv420p10le"},
    });
}

// One colour converted with a matrix, with every colour tag removed.
std::vector<std::string> unlabelledMovie(const char* size, const char* matrix)
{
    return concat({
        {"-f", "lavfi", "-i", "color=c=" + hexColour(kPatchColours[0]) + ":s=" + size + ":r=25:d=0.2", "-filter:v",
         std::string("format=rgb24,scale=out_color_matrix=") + matrix
             + ":out_range=tv,format=yuv420p,"
               "setparams=colorspace=unknown:color_primaries=unknown:color_trc=unknown:range=unknown",
         "-frames:v", "5"},
        kH264ShortGop,
        {"-pix_fmt", "yuv420p"},
    });
}

constexpr int kVariableFrameRateFrames = 74;

// Frame k at k/25 s up to frame 49, then at 2 + (k - 50)/12 s, in ticks of 1/300 s (as
// variableFrameRateTicks says). The encoder keeps that time base, or its own (1/25 s) would round
// the slower frames' times.
std::vector<std::string> variableRateMovie()
{
    const std::string timescale = std::to_string(kVariableFrameRateTimescale);
    const std::string switchFrame = std::to_string(kVariableFrameRateSwitchFrame);
    const std::string setpts = "setpts='if(lt(N," + switchFrame + "),N*" + std::to_string(kVariableFrameRateFastTicks)
        + "," + std::to_string(variableFrameRateTicks(kVariableFrameRateSwitchFrame)) + "+(N-" + switchFrame + ")*"
        + std::to_string(kVariableFrameRateSlowTicks) + ")'";
    return concat({
        {"-f",
         "lavfi",
         "-i",
         "nullsrc=s=8x6:r=25",
         "-filter:v",
         indexFilter(kVariableFrameRateFrames, "yuv420p", 320, 240) + ",settb=1/" + timescale + "," + setpts,
         "-fps_mode",
         "passthrough",
         "-enc_time_base",
         "1/" + timescale,
         "-video_track_timescale",
         timescale,
         "-c:v",
         "libx264",
         "-preset",
         "ultrafast",
         "-x264-params",
         "keyint=30:min-keyint=30:scenecut=0:bframes=3:b-adapt=0",
         "-pix_fmt",
         "yuv420p"},
    });
}

std::string secondsText(int milliseconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d.%03d", milliseconds / 1000, milliseconds % 1000);
    return text;
}

// 320x240 pictures with their indices drawn, `rate` fps, without B-frames.
std::vector<std::string> plainIndexedPictures(const char* rate, int frames, const char* pixelFormat)
{
    return {"-f",        "lavfi",
            "-i",        std::string("nullsrc=s=8x6:r=") + rate,
            "-filter:v", indexFilter(frames, "yuv420p", 320, 240),
            "-pix_fmt",  pixelFormat};
}

// 50 indexed pictures at 25 fps (the first output video stream) beside a second lavfi source,
// mapped by `secondMap` ("1:v", "1:a").
std::vector<std::string> indexedPicturesBeside(const std::string& secondSource, const char* secondMap, int width,
                                               int height)
{
    return {"-f",          "lavfi",
            "-i",          "nullsrc=s=8x6:r=25",
            "-f",          "lavfi",
            "-i",          secondSource,
            "-map",        "0:v",
            "-map",        secondMap,
            "-filter:v:0", indexFilter(50, "yuv420p", width, height)};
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
    r[kIndex2997] = {"Index2997",
                     ".mp4",
                     RecipeKind::Ffmpeg,
                     indexedMovie("30000/1001", 150, "5.005"),
                     {},
                     {},
                     {150, 30000, 1001, 320, 240, 50, 0, true}};

    // The rotate tag counts the other way round from the turn shown (see Fixtures.h).
    const std::array<std::pair<Step, int>, 3> turns{{{kRotated90, 90}, {kRotated180, 180}, {kRotated270, 270}}};
    for (const auto& [step, clockwise] : turns) {
        FixtureFacts facts = index25;
        facts.rotationDegrees = clockwise;
        r[step] = {"Rotated" + std::to_string(clockwise),
                   ".mp4",
                   RecipeKind::Ffmpeg,
                   rotatedCopy((360 - clockwise) % 360),
                   {},
                   kIndex25,
                   facts};
    }

    // x264 refuses odd sizes in 4:2:0 and 4:2:2; 4:4:4 has no chroma subsampling to round.
    r[kOddSize] = {
        "OddSize",
        ".mp4",
        RecipeKind::Ffmpeg,
        concat({{"-f", "lavfi", "-i", "nullsrc=s=8x6:r=25", "-filter:v", indexFilter(50, "yuv444p", 161, 91)},
                kH264,
                {"-pix_fmt", "yuv444p"}}),
        {},
        {},
        {50, 25, 1, 161, 91, 50, 0, false}};

    FixtureFacts audio = kNoVideo;
    audio.hasAudio = true;
    r[kAudioOnly] = {
        "AudioOnly",
        ".m4a",
        RecipeKind::Ffmpeg,
        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3", "-c:a", "aac", "-b:a", "64k"},
        {},
        {},
        audio};
    // The picture source must end by itself (d=1 at 1 fps: one picture): the muxer writes the
    // attached picture when its stream ends.
    r[kCoverArt] = {"CoverArt",
                    ".m4a",
                    RecipeKind::Ffmpeg,
                    {"-f",
                     "lavfi",
                     "-i",
                     "sine=frequency=440:sample_rate=48000:duration=3",
                     "-f",
                     "lavfi",
                     "-i",
                     "color=c=orange:s=64x64:r=1:d=1",
                     "-map",
                     "0:a",
                     "-map",
                     "1:v",
                     "-c:a",
                     "aac",
                     "-b:a",
                     "64k",
                     "-c:v",
                     "png",
                     "-disposition:v:0",
                     "attached_pic"},
                    {},
                    {},
                    audio};

    // The header first, so that the cut file still opens and claims every frame.
    r[kIndex25FastStart] = {"Index25FastStart",
                            ".mp4",
                            RecipeKind::Ffmpeg,
                            {"-i", "{in}", "-map", "0", "-c", "copy", "-movflags", "+faststart"},
                            {},
                            kIndex25,
                            index25};
    r[kTruncated] = {"Truncated", ".mp4", RecipeKind::HalfOfSource, {}, {}, kIndex25FastStart, index25};

    r[kAnamorphic] = {"Anamorphic",
                      ".mp4",
                      RecipeKind::Ffmpeg,
                      concat({{"-f", "lavfi", "-i", "nullsrc=s=8x6:r=25", "-filter:v",
                               indexFilter(50, "yuv420p", 720, 576) + ",setsar=64/45,setfield=tff"},
                              {"-c:v", "libx264", "-preset", "ultrafast", "-x264-params",
                               "keyint=25:min-keyint=25:scenecut=0:bframes=3:b-adapt=0:interlaced=1:tff=1"},
                              {"-pix_fmt", "yuv420p"}}),
                      {},
                      {},
                      {50, 25, 1, 720, 576, 25, 0, false}};

    const FixtureFacts patches{10, 25, 1, 320, 180, 5, 0, false};
    r[kHEVC10Bit] = {"HEVC10Bit", ".mp4", RecipeKind::Ffmpeg, patchMovie("yuv420p10le", hevc("")), {}, {}, patches};
    r[kChroma422] = {"Chroma422", ".mp4", RecipeKind::Ffmpeg, patchMovie("yuv422p10le", kH264ShortGop), {},
                     {},          patches};
    r[kChroma444] = {"Chroma444", ".mp4", RecipeKind::Ffmpeg, patchMovie("yuv444p10le", hevc("")), {}, {}, patches};

    r[kHDR10] = {"HDR10",
                 ".mp4",
                 RecipeKind::Ffmpeg,
                 hdrMovie("smpte2084",
                          "hdr10=1:repeat-headers=1:colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc:"
                          "master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)"
                          "L(10000000,1):max-cll=1000,400"),
                 {},
                 {},
                 patches};
    r[kHLG] = {"HLG",
               ".mp4",
               RecipeKind::Ffmpeg,
               hdrMovie("arib-std-b67", "colorprim=bt2020:transfer=arib-std-b67:colormatrix=bt2020nc"),
               {},
               {},
               patches};

    r[kUnlabelled720] = {"Unlabelled720",
                         ".mp4",
                         RecipeKind::Ffmpeg,
                         unlabelledMovie("1280x720", "bt709"),
                         {},
                         {},
                         {5, 25, 1, 1280, 720, 5, 0, false}};
    r[kUnlabelled360] = {"Unlabelled360",
                         ".mp4",
                         RecipeKind::Ffmpeg,
                         unlabelledMovie("640x360", "bt601"),
                         {},
                         {},
                         {5, 25, 1, 640, 360, 5, 0, false}};

    r[kVariableFrameRate] = {"VariableFrameRate",
                             ".mp4",
                             RecipeKind::Ffmpeg,
                             variableRateMovie(),
                             {},
                             {},
                             {kVariableFrameRateFrames, 25, 1, 320, 240, 30, 0, false}};

    // Enlarged without smoothing, so the patches keep sharp edges; the light levels stay behind.
    r[kTallHDR10] = {"TallHDR10",
                     ".mp4",
                     RecipeKind::Ffmpeg,
                     {"-i", "{in}", "-frames:v", "1", "-vf", "scale=480:1000:flags=neighbor,crop=480:880:0:0,setsar=1",
                      "-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                      "log-level=error:colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc", "-pix_fmt",
                      "yuv420p10le"},
                     {},
                     kHDR10,
                     {1, 25, 1, 480, 880, 1, 0, false}};

    // The second track is noisy, so that its bit rate makes it FFmpeg's "best" video stream; both
    // are marked enabled (default).
    r[kTwoVideoTracks] = {
        "TwoVideoTracks",
        ".mp4",
        RecipeKind::Ffmpeg,
        concat({indexedPicturesBeside("testsrc2=s=320x240:r=25:d=2,noise=alls=60:allf=t", "1:v", 160, 120),
                kH264,
                {"-pix_fmt", "yuv420p", "-disposition:v:0", "default", "-disposition:v:1", "default"}}),
        {},
        {},
        {50, 25, 1, 160, 120, 50, 0, false}};

    // The pictures first, then copied behind an offset: the MP4 muxer writes the offset as an
    // empty edit (re-encoding would fill it with copies of the first picture instead).
    r[kDelayedVideoSource] = {
        "DelayedVideoSource",
        ".mp4",
        RecipeKind::Ffmpeg,
        concat({{"-f", "lavfi", "-i", "nullsrc=s=8x6:r=25", "-filter:v", indexFilter(50, "yuv420p", 320, 240)},
                kH264,
                {"-pix_fmt", "yuv420p"}}),
        {},
        {},
        {50, 25, 1, 320, 240, 50, 0, false}};
    r[kDelayedVideo] = {"DelayedVideo",
                        ".mp4",
                        RecipeKind::Ffmpeg,
                        {"-itsoffset", secondsText(kDelayedVideoMilliseconds), "-i", "{in}", "-f", "lavfi", "-i",
                         "sine=frequency=440:sample_rate=48000:duration=" + secondsText(kDelayedVideoSoundMilliseconds),
                         "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a", "aac", "-b:a", "64k"},
                        {},
                        kDelayedVideoSource,
                        {50, 25, 1, 320, 240, 50, 0, true}};

    const FixtureFacts allIntra{20, 10, 1, 320, 240, 1, 0, false};
    r[kAllIntraMJPEG] = {"AllIntraMJPEG",
                         ".mov",
                         RecipeKind::Ffmpeg,
                         concat({plainIndexedPictures("10", 20, "yuvj420p"), {"-c:v", "mjpeg", "-q:v", "3"}}),
                         {},
                         {},
                         allIntra};
    r[kAllIntraProRes] = {
        "AllIntraProRes",
        ".mov",
        RecipeKind::Ffmpeg,
        concat({plainIndexedPictures("10", 20, "yuv422p10le"), {"-c:v", "prores_ks", "-profile:v", "0"}}),
        {},
        {},
        allIntra};

    // The labels are written into the stream's sequence display extension after encoding.
    r[kOutOfRangeColour] = {
        "OutOfRangeColour",
        ".mov",
        RecipeKind::Ffmpeg,
        {"-f", "lavfi", "-i", "color=c=" + hexColour(kPatchColours[0]) + ":s=320x240:r=25:d=0.4", "-filter:v",
         "format=rgb24,scale=out_color_matrix=bt601:out_range=tv,format=yuv420p", "-frames:v", "10", "-c:v",
         "mpeg2video", "-q:v", "2", "-pix_fmt", "yuv420p", "-bsf:v",
         "mpeg2_metadata=colour_primaries=129:transfer_characteristics=243:matrix_coefficients=200"},
        {},
        {},
        {10, 25, 1, 320, 240, 12, 0, false}};

    const FixtureFacts plainIndexed{50, 25, 1, 320, 240, 5, 0, false};
    FixtureFacts plainIndexedWithSound = plainIndexed;
    plainIndexedWithSound.hasAudio = true;
    // PCM sound: AAC's priming would move the pictures' times in a file without edit lists.
    r[kZeroDurationsSource] = {
        "ZeroDurationsSource",
        ".mov",
        RecipeKind::Ffmpeg,
        concat({indexedPicturesBeside("sine=frequency=440:sample_rate=48000:duration=2", "1:a", 320, 240),
                kH264ShortGop,
                {"-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", "-use_editlist", "0"}}),
        {},
        {},
        plainIndexedWithSound};
    r[kZeroDurations] = {"ZeroDurations",      ".mov", RecipeKind::ZeroHeaderDurations, {}, {}, kZeroDurationsSource,
                         plainIndexedWithSound};
    r[kStreamedMatroska] = {
        "StreamedMatroska",
        ".mkv",
        RecipeKind::Ffmpeg,
        concat({plainIndexedPictures("25", 50, "yuv420p"), kH264ShortGop, {"-f", "matroska", "-live", "1"}}),
        {},
        {},
        plainIndexed};
    r[kPictureAsMov] = {"PictureAsMov",
                        ".mov",
                        RecipeKind::Ffmpeg,
                        {"-f", "lavfi", "-i", "color=c=orange:s=64x48", "-frames:v", "1", "-f", "mjpeg"},
                        {},
                        {},
                        {1, 25, 1, 64, 48, 1, 0, false}};

    r[kTextAsMov] = {"TextAsMov",
                     ".mov",
                     RecipeKind::Text,
                     {},
                     "This is a plain text file that only pretends to be a QuickTime movie.\n",
                     {},
                     kNoVideo};
    r[kEmpty] = {"Empty", ".mov", RecipeKind::Text, {}, {}, {}, kNoVideo};
    return r;
}

const std::array<Recipe, kStepCount>& recipes()
{
    static const std::array<Recipe, kStepCount> table = makeRecipes();
    return table;
}

std::array<std::optional<FixturePicture>, kStepCount> makePictures()
{
    std::array<std::optional<FixturePicture>, kStepCount> p;
    const auto& r = recipes();
    // The indexed movies: square pixels, no colour tag.
    const auto plain = [&r](Step step, const char* format) {
        const FixtureFacts& facts = r[step].facts;
        return FixturePicture{1,      1,         facts.width, facts.height, "h264",
                              format, "unknown", "unknown",   "unknown",    "unknown"};
    };
    for (const Step step : {kIndex25, kIndex2997, kRotated90, kRotated180, kRotated270, kTruncated, kUnlabelled720,
                            kUnlabelled360, kVariableFrameRate})
        p[step] = plain(step, "yuv420p");
    p[kOddSize] = plain(kOddSize, "yuv444p");
    p[kAnamorphic] = FixturePicture{64, 45, 1024, 576, "h264", "yuv420p", "unknown", "unknown", "unknown", "unknown"};
    p[kHEVC10Bit] = FixturePicture{1, 1, 320, 180, "hevc", "yuv420p10le", "bt709", "bt709", "bt709", "tv"};
    p[kChroma422] = FixturePicture{1, 1, 320, 180, "h264", "yuv422p10le", "bt709", "bt709", "bt709", "tv"};
    p[kChroma444] = FixturePicture{1, 1, 320, 180, "hevc", "yuv444p10le", "bt709", "bt709", "bt709", "tv"};
    p[kHDR10] = FixturePicture{1, 1, 320, 180, "hevc", "yuv420p10le", "bt2020nc", "smpte2084", "bt2020", "tv"};
    p[kHLG] = FixturePicture{1, 1, 320, 180, "hevc", "yuv420p10le", "bt2020nc", "arib-std-b67", "bt2020", "tv"};
    p[kTallHDR10] = FixturePicture{1, 1, 480, 880, "hevc", "yuv420p10le", "bt2020nc", "smpte2084", "bt2020", "tv"};
    return p;
}

const std::array<std::optional<FixturePicture>, kStepCount>& pictures()
{
    static const auto table = makePictures();
    return table;
}

Step stepOf(FixtureMovie movie)
{
    const auto step = static_cast<std::size_t>(movie);
    if (step > kLastPublicStep)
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

// The MP4 boxes that hold a duration of the whole movie, a track or its media, and where it is:
// bytes from the box's start for version 0 (4 bytes) and version 1 (8 bytes).
struct DurationField {
    const char* type;
    std::size_t version0, version1;
};
constexpr DurationField kDurationFields[] = {{"mvhd", 24, 32}, {"tkhd", 28, 36}, {"mdhd", 24, 32}};

// Sets every header duration inside [begin, end) to zero, descending into the boxes that hold them.
void zeroHeaderDurations(std::string& bytes, std::size_t begin, std::size_t end)
{
    const auto readU32 = [&bytes](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    for (std::size_t at = begin; at + 8 <= end;) {
        const std::size_t size = readU32(at);
        if (size < 8 || at + size > end)
            throw std::runtime_error("a damaged MP4 box while zeroing durations");
        const std::string type = bytes.substr(at + 4, 4);
        if (type == "moov" || type == "trak" || type == "mdia")
            zeroHeaderDurations(bytes, at + 8, at + size);
        for (const DurationField& field : kDurationFields) {
            if (type != field.type || size < 9)
                continue;
            const bool wide = bytes[at + 8] == 1;
            const std::size_t offset = wide ? field.version1 : field.version0;
            const std::size_t width = wide ? 8 : 4;
            if (offset + width > size)
                throw std::runtime_error("a short " + type + " box while zeroing durations");
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + offset), width, '\0');
        }
        at += size;
    }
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
    std::vector<std::string> argv = {
        ffmpegExecutable().string(), "-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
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
        case RecipeKind::Ffmpeg: runFfmpeg(recipe, source, part); break;
        case RecipeKind::Text: writeFile(part, recipe.text); break;
        case RecipeKind::HalfOfSource:
            writeFile(part, readPrefix(source, std::filesystem::file_size(source) / 2));
            break;
        case RecipeKind::ZeroHeaderDurations: {
            std::string bytes = readPrefix(source, std::filesystem::file_size(source));
            zeroHeaderDurations(bytes, 0, bytes.size());
            writeFile(part, bytes);
            break;
        }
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

FixturePicture fixturePicture(FixtureMovie movie)
{
    const Step step = stepOf(movie);
    if (!pictures()[step])
        throw std::invalid_argument("the fixture movie " + recipes()[step].name + " has no pictures");
    return *pictures()[step];
}

std::string fixtureName(FixtureMovie movie)
{
    return recipes()[stepOf(movie)].name;
}

void PrintTo(FixtureMovie movie, std::ostream* out)
{
    const auto step = static_cast<std::size_t>(movie);
    *out << (step <= kLastPublicStep ? recipes()[step].name : "FixtureMovie(" + std::to_string(step) + ")");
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
