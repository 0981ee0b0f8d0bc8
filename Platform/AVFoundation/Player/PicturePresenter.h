#pragma once

// Private to the playback engine: the pictures. It decodes and converts the picture to show
// after the one on screen, holds it until its time, and presents it (to the delegate and as the
// still that image requests may take).
//
// Decode thread only, as the reader it owns.

#include "Platform/AVFoundation/Engine/FFmpegPtr.h"
#include "Platform/AVFoundation/Engine/VideoFrameReader.h"
#include "Platform/AVFoundation/Player/MovieTimeline.h"
#include "Platform/AVFoundation/Player/PlaybackClock.h"
#include "Platform/AVFoundation/Player/PlaybackReports.h"
#include "Platform/AVFoundation/Player/PresentedStill.h"
#include "Platform/CoreGraphics/CGImage.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

namespace MediaEngine {
class FrameConverter;
}

namespace PlayerEngine {

// Another reference to the decoder's picture (its buffers are shared, not copied).
MediaEngine::FramePtr referenceTo(const AVFrame* frame);

struct PicturePresenter {
    PicturePresenter(const MovieTimeline& timeline, const PlaybackClock& clock, PresentedStill& still,
                     PlaybackReports& reports);
    ~PicturePresenter();
    PicturePresenter(const PicturePresenter&) = delete;
    PicturePresenter& operator=(const PicturePresenter&) = delete;

    CGImageRef convert(const AVFrame* frame);
    void present(const CGImageRef& picture, std::int64_t ticks, MediaEngine::FramePtr decoded);
    void restOn(const CMTime& time);
    void boundStillByNext();
    void dropNext();
    bool fallenBehind(std::int64_t nowNs) const;
    void prepareNext(std::int64_t nowNs);
    void presentNext();
    // Called before each picture is looked for (see PlaybackEngine::setDecodeHookForTesting).
    void aboutToDecode() const;

    const MovieTimeline& timeline;
    const PlaybackClock& clock;
    PresentedStill& still;
    PlaybackReports& reports;

    std::unique_ptr<MediaEngine::VideoFrameReader> reader;
    std::unique_ptr<MediaEngine::FrameConverter> converter; // made on demand, let go while stopped
    SteadyTime lastConversionAt{};
    bool hasShown = false;
    std::int64_t shownTicks = 0;
    bool hasNext = false;
    CGImageRef nextImage;
    MediaEngine::FramePtr nextFrame; // the decoded picture of nextImage
    bool nextFollowsShown = false; // nextImage is the very picture after the one on screen
    std::int64_t nextTicks = 0;
    std::int64_t retryNs = std::numeric_limits<std::int64_t>::min(); // no new picture before then
    bool videoExhausted = false;
    bool countDrops = false;
    std::function<void()> decodeHook; // for tests: slows decoding down
};

} // namespace PlayerEngine
