#pragma once

// Private to the media engine: what one look at a movie file tells, made once per asset.

#include "Platform/AVFoundation/AVAssetUnplayableReason.h"
#include "Platform/CoreMedia/CMTime.h"
#include "Platform/Foundation/NSError.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct AVFormatContext;
struct AVStream;

namespace MediaEngine {

struct StreamFacts {
    int index = -1; // FFmpeg's stream index
    int trackID = 0; // the container's track number, or index + 1
    std::string mediaType; // AVMediaTypeVideo, AVMediaTypeAudio, ...; empty for streams we skip
    bool attachedPicture = false;
    bool enabled = true; // QuickTime and MP4 mark the tracks to present; elsewhere all are
    bool decodable = false; // a decoder exists and accepts the stream's parameters
    std::string codecName;
    int width = 0;
    int height = 0;
    // The width the picture is shown at: the stored width with the pixel aspect applied (the
    // container's, else the stream's own), which may be fractional (720 at 32:27 is 853.33).
    double displayWidth = 0;
    int bitsPerSample = 0; // of the decoded pictures (8, 10, 12...); 0 when unknown
    int timeBaseNum = 0;
    int timeBaseDen = 1;
    std::int64_t startTicks = 0; // first presentation time, in the time base (0 when unknown)
    std::int64_t durationTicks = -1; // -1 when unknown
    double nominalFrameRate = 0;
    // The display matrix (a, b, u, c, d, v, tx, ty, w; 16.16 and 2.30 fixed point) when present.
    std::optional<std::array<std::int32_t, 9>> displayMatrix;
    std::string languageCode;
    std::int64_t bitRate = 0;
    std::vector<std::pair<std::string, std::string>> metadata;
};

struct ProbeResult {
    bool opened = false;
    NSError error; // why it did not open
    std::string formatName;
    // Media time zero, on the container's clock: the start of its presentation timeline, edit
    // lists applied (see timelineOrigin in the source). Every media time of the asset, of its
    // pictures and of its sound, counts from it.
    CMTime origin = kCMTimeZero;
    // From the origin to the latest end of the streams: from their headers, else from their
    // packets' times; zero when nothing tells (never an unknown time).
    CMTime duration = kCMTimeZero;
    std::vector<StreamFacts> streams;
    std::vector<std::pair<std::string, std::string>> metadata;
    // The movie's pictures for every reader of the asset: its first enabled video stream that is
    // no cover picture, or -1.
    int videoStream = -1;
    int audioStream = -1;
    // A bare elementary stream (isElementaryStream): its pictures are timed by their place.
    bool elementaryStream = false;
    bool playable = false;
    // Why not, when it is not playable.
    AVAssetUnplayableReason unplayableReason = AVAssetUnplayableReason::NotAMovie;
};

ProbeResult probeFile(const std::string& path);

// Damaged files make FFmpeg's decoders talk a lot on the console; the engine reports failures
// through NSError instead, so the libraries are told to keep quiet (once, on first use).
void quietLibraries();

// Opens a file for reading with the local file protocol only (a playlist inside a movie never
// reaches the network). Only regular files (links followed) are opened: FIFOs, sockets, devices
// and folders are refused at once. Answers nullptr and fills `error` on failure; close what it
// answers with closeInputFile (InputFormatPtr does). `reason`, when given, tells on failure
// whether the file is missing, unreadable, not a movie or a movie whose structure is damaged.
AVFormatContext* openInputFile(const std::string& path, NSError* error, AVAssetUnplayableReason* reason = nullptr);

// Whether a pixel aspect num:den is applied to the picture. Aspects beyond 1:16 .. 16:1 (and zero
// or negative ones) are damaged values and leave the width as stored.
bool isUsablePixelAspect(int sampleAspectNum, int sampleAspectDen);

// Whether the file is a bare elementary video stream (MPEG-4 part 2 in an .m4v, H.264, MPEG-2...
// without a container). Such a stream has no times of its own: those its parser derives from the
// pictures' headers go back wherever a header is damaged or the stream was joined from pieces. Its
// pictures are timed by their place in it instead, the same way by every reader: the n-th picture
// the decoder gives from the start is shown at the stream's start plus n frame durations.
bool isElementaryStream(const AVFormatContext* input);

// The most pixels a decoded picture of a stream declared `width` x `height` may have: twice its
// width and height (a broadcast that goes from SD to HD, or from HD to UHD), and full HD at least.
// A larger one comes from a damaged header: a 32 x 16 stream whose damaged header claims 8191 x
// 8191 would cost a hundred megabytes and a second of concealment a picture. Decoders refuse it
// as a damaged picture.
std::int64_t largestPicturePixels(int width, int height);

// One frame at the stream's nominal rate (its average rate, else its base rate, else 25 fps), in
// its time base; at least one tick.
std::int64_t frameDurationTicks(const AVStream* stream);

// Media time of `ticks` in a stream time base.
CMTime timeFromTicks(std::int64_t ticks, int timeBaseNum, int timeBaseDen);
// Stream ticks at or before a media time (rounded down), clamped to the 64-bit range.
std::int64_t ticksFromTime(const CMTime& time, int timeBaseNum, int timeBaseDen);

} // namespace MediaEngine
