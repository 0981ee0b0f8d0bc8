#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>

// Fixture movies for tests, made on demand with the ffmpeg command-line tool and cached in the
// build tree, so that no movie is ever committed. Each file name carries a key computed from its
// recipe: a changed recipe makes a new file, never a stale one. Safe when many test processes ask
// at once (ctest -j): each fixture is made under its own lock file and renamed into place whole.
//
// The ctest fixture "movies" (test generate_fixture_movies) makes all of them once before the tests
// that declare `FIXTURES movies`; fixturePath() still makes a missing one itself.
namespace OrbelTest {

// Every picture of the indexed movies shows its own frame index (0 for the first frame) as a grid
// of black and white cells that frameIndexFromPixels() (FrameIndex.h) reads back.
enum class FixtureMovie {
    // H.264 MP4, yuv420p, 320x240, 25 fps, 125 frames (5 s), a keyframe every 50 frames, 3 B-frames
    // between references (fixed pattern); an AAC track of a 440 Hz sine tone at 48 kHz, 5 s long.
    Index25,
    // The same drawing at 30000/1001 fps: 150 frames (5.005 s), same GOP, same audio (5.005 s).
    Index2997,
    // Index25's streams copied unchanged with a display matrix; the stored pictures are Index25's.
    // Players show the picture turned clockwise by the number in the name:
    //   Rotated90:  turned 90 degrees clockwise, as phones record portrait movies
    //               (written with the tag rotate=270; av_display_rotation_get answers -90);
    //   Rotated180: upside down (rotate=180; av_display_rotation_get answers 180 or -180);
    //   Rotated270: turned 90 degrees counter-clockwise
    //               (written with the tag rotate=90; av_display_rotation_get answers 90).
    Rotated90,
    Rotated180,
    Rotated270,
    // H.264 MP4, 161x91 (odd width and height, yuv444p since 4:2:0 needs even sizes), 25 fps,
    // 50 frames, frame indices drawn, no audio.
    OddSize,
    // AAC in an .m4a container, 3 s of a 440 Hz sine tone; no video stream at all.
    AudioOnly,
    // AAC in an .m4a container (3 s) with a 64x64 PNG cover picture: the picture is a video stream
    // with the attached_pic disposition, not a movie track.
    CoverArt,
    // Index25 written with its header first (faststart), then cut to half its bytes: it opens and
    // claims Index25's 125 frames, but only about the first half of the samples can be read.
    Truncated,
    // A plain text file named with a .mov extension.
    TextAsMov,
    // An empty file named with a .mov extension.
    Empty,

    // The movies of pictures and colour (pictureFixtureMovies). None has audio; their colour
    // tags and pixel aspect are in fixturePicture().
    //
    // H.264 MP4 stored 720x576 with a 64:45 pixel aspect (PAL 16:9: shown 1024x576), interlaced
    // (top field first), 25 fps, 50 frames, a keyframe every 25 frames, 3 B-frames between
    // references, frame indices drawn over the stored picture.
    Anamorphic,
    // Four patches of the colours kPatchColours, one per quarter of a 320x180 picture (top left,
    // top right, bottom left, bottom right), converted with the BT.709 matrix to limited range
    // and labelled BT.709; 25 fps, 10 frames, a keyframe every 5 frames:
    //   HEVC10Bit: HEVC Main 10, 4:2:0, 10 bits;
    //   Chroma422: H.264 High 4:2:2, 10 bits;
    //   Chroma444: HEVC 4:4:4, 10 bits.
    HEVC10Bit,
    Chroma422,
    Chroma444,
    // HEVC Main 10, 320x180, BT.2020 primaries and matrix, limited range, 25 fps, 10 frames, four
    // patches made from BT.709 colours set at a stated light level (SDR white at that level):
    //   top left: kPatchColours[0] with white at 203 nits (the HDR reference white);
    //   top right: white at 203 nits;  bottom left: white at 1000 nits (a highlight);
    //   bottom right: kPatchColours[2] with white at 203 nits.
    //   HDR10: PQ transfer, with mastering display (1000 nits) and content light (MaxCLL 1000,
    //          MaxFALL 400) metadata;
    //   HLG: HLG transfer (a display of 1000 nits), no metadata.
    HDR10,
    HLG,
    // H.264 MP4, one colour (kPatchColours[0]) over the whole picture, without any colour tag,
    // 25 fps, 5 frames. Each is converted the way players read an unlabelled picture of its size:
    //   Unlabelled720: 1280x720, with the BT.709 matrix;
    //   Unlabelled360: 640x360, with the BT.601 matrix.
    Unlabelled720,
    Unlabelled360,
    // H.264 MP4, 320x240, frame indices drawn, 74 frames whose rate changes: frames 0 to 49 at
    // 25 fps (frame k at k/25 s), frames 50 to 73 at 12 fps (frame k at 2 + (k - 50)/12 s), in a
    // time scale of 1/300 s (variableFrameRateTicks); a keyframe every 30 frames (0, 30, 60),
    // 3 B-frames between references.
    VariableFrameRate,

    // Made from the first frame of HDR10 for the tests that cut pictures in bands: 480x880 (the
    // patches meet at row 500), one frame, HEVC Main 10 tagged PQ and BT.2020 like HDR10 but
    // without its light-level metadata. In neither list below.
    TallHDR10,

    // Movies as they come from the world, with what goes wrong in them (troubleFixtureMovies):
    //
    // H.264 MP4 with two video tracks, both enabled: the first 160x120 with frame indices drawn,
    // 25 fps, 50 frames (its facts); the second 320x240, noisy, at a higher bit rate (FFmpeg's own
    // pick of the "best" stream). No audio.
    TwoVideoTracks,
    // Index25's drawing for 50 frames (H.264, 3 B-frames) whose track is delayed by an empty edit
    // of kDelayedVideoMilliseconds, with an AAC sine tone of kDelayedVideoSoundMilliseconds from
    // zero: frame k is shown at 0.5 + k/25 s, as ffmpeg shows it.
    DelayedVideo,
    // Every frame a keyframe, frame indices drawn, 320x240, 10 fps, 20 frames, in a .mov:
    //   AllIntraMJPEG: Motion JPEG (yuvj420p); AllIntraProRes: ProRes 422 (10 bits).
    AllIntraMJPEG,
    AllIntraProRes,
    // MPEG-2 in a .mov, 320x240, 25 fps, 10 frames of the one colour kPatchColours[0] (converted
    // with the BT.601 matrix, limited range), whose stream labels its colour with values outside
    // every enumeration: primaries 129, transfer 243, matrix 200. Decoders hand them on unchecked.
    OutOfRangeColour,
    // H.264 (no B-frames, a keyframe every 5 frames) with PCM sound, 320x240, 25 fps, 50 frames
    // (2 s), frame indices drawn, in a .mov without edit lists whose header durations (movie,
    // tracks, media) are all zero: the samples and their times are all there.
    ZeroDurations,
    // The same pictures without sound, as Matroska written live (to a pipe): no duration, no cues.
    StreamedMatroska,
    // A single 64x48 JPEG picture named with a .mov extension.
    PictureAsMov,
};

// VariableFrameRate's frame times, in ticks of 1/kVariableFrameRateTimescale s: frames before
// kVariableFrameRateSwitchFrame last kVariableFrameRateFastTicks (25 fps), the others
// kVariableFrameRateSlowTicks (12 fps). The recipe's timestamps are made from these.
inline constexpr int kVariableFrameRateTimescale = 300;
inline constexpr int kVariableFrameRateSwitchFrame = 50;
inline constexpr int kVariableFrameRateFastTicks = 12;
inline constexpr int kVariableFrameRateSlowTicks = 25;

// The start of frame k of VariableFrameRate, in ticks of 1/kVariableFrameRateTimescale s.
constexpr std::int64_t variableFrameRateTicks(std::int64_t k)
{
    return k < kVariableFrameRateSwitchFrame ? k * kVariableFrameRateFastTicks
                                             : std::int64_t{kVariableFrameRateSwitchFrame} * kVariableFrameRateFastTicks
            + (k - kVariableFrameRateSwitchFrame) * kVariableFrameRateSlowTicks;
}
static_assert(variableFrameRateTicks(50) == 600 && variableFrameRateTicks(62) == 900, "2 s and 3 s");

// DelayedVideo: the empty edit before its pictures, and the length of its sound from zero.
inline constexpr int kDelayedVideoMilliseconds = 500;
inline constexpr int kDelayedVideoSoundMilliseconds = 2500;

// The colours of the patch movies, 0xRRGGBB.
inline constexpr std::uint32_t kPatchColours[4] = {0xC85028, 0x28A050, 0x3050C8, 0xB4B4B4};

// The path of the fixture, made first if the cache does not hold it yet.
// Throws std::runtime_error (with ffmpeg's error output) when it cannot be made, and
// std::invalid_argument for a value that names no fixture (as fixtureFacts and fixtureName do).
std::filesystem::path fixturePath(FixtureMovie);

// The same, cached in `cacheDirectory` instead of the build tree's fixture folder (created if needed).
std::filesystem::path fixturePath(FixtureMovie, const std::filesystem::path& cacheDirectory);

// What the recipe promises about the movie's video track and audio.
struct FixtureFacts {
    int frameCount; // pictures of the video track; 0 without a video track
    int fpsNum; // frame rate fpsNum/fpsDen; 0/1 without a video track
    int fpsDen;
    int width; // the stored picture, before any rotation; 0 without a video track
    int height;
    int gopLength; // frames from one keyframe to the next; 0 without a video track
    int rotationDegrees; // clockwise turn applied when shown: 0, 90, 180 or 270
    bool hasAudio;
};

FixtureFacts fixtureFacts(FixtureMovie);

// "Index25", "Rotated90"...: for test names and messages.
std::string fixtureName(FixtureMovie);

// Shows the fixture's name in GoogleTest's messages and parameterised test names.
void PrintTo(FixtureMovie, std::ostream*);

// Every fixture, in declaration order (for table-driven tests).
inline constexpr FixtureMovie allFixtureMovies[] = {
    FixtureMovie::Index25,    FixtureMovie::Index2997, FixtureMovie::Rotated90, FixtureMovie::Rotated180,
    FixtureMovie::Rotated270, FixtureMovie::OddSize,   FixtureMovie::AudioOnly, FixtureMovie::CoverArt,
    FixtureMovie::Truncated,  FixtureMovie::TextAsMov, FixtureMovie::Empty,
};

// The movies of pictures and colour, in declaration order. They are not in allFixtureMovies (the
// set the ctest fixture makes beforehand): each is made when a test first asks for it.
inline constexpr FixtureMovie pictureFixtureMovies[] = {
    FixtureMovie::Anamorphic,    FixtureMovie::HEVC10Bit,     FixtureMovie::Chroma422,
    FixtureMovie::Chroma444,     FixtureMovie::HDR10,         FixtureMovie::HLG,
    FixtureMovie::Unlabelled720, FixtureMovie::Unlabelled360, FixtureMovie::VariableFrameRate,
};

// The movies as they come from the world, in declaration order, each made when a test first asks
// for it (not in allFixtureMovies either).
inline constexpr FixtureMovie troubleFixtureMovies[] = {
    FixtureMovie::TwoVideoTracks,   FixtureMovie::DelayedVideo,     FixtureMovie::AllIntraMJPEG,
    FixtureMovie::AllIntraProRes,   FixtureMovie::OutOfRangeColour, FixtureMovie::ZeroDurations,
    FixtureMovie::StreamedMatroska, FixtureMovie::PictureAsMov,
};

// How the pictures of a fixture are stored and labelled, as ffprobe names it.
struct FixturePicture {
    int sampleAspectNum; // the pixel aspect; 1:1 for square pixels
    int sampleAspectDen;
    int displayWidth; // the picture as shown: the width with the pixel aspect applied
    int displayHeight;
    const char* codecName; // "h264", "hevc"
    const char* pixelFormat; // "yuv420p", "yuv420p10le"...
    const char* colourMatrix; // ffprobe's color_space: "bt709", "bt2020nc", "unknown"
    const char* colourTransfer; // color_transfer: "bt709", "smpte2084", "arib-std-b67", "unknown"
    const char* colourPrimaries;
    const char* colourRange; // color_range: "tv", "unknown"
};

// For every fixture with a video track (std::invalid_argument for the others).
FixturePicture fixturePicture(FixtureMovie);

// The build tree's fixture folder.
std::filesystem::path fixtureCacheDirectory();

// The command-line tools the fixtures are made and checked with: the ones found when the build was
// configured, unless the environment names others in ORBEL_TEST_FFMPEG / ORBEL_TEST_FFPROBE.
std::filesystem::path ffmpegExecutable();
std::filesystem::path ffprobeExecutable();

} // namespace OrbelTest
