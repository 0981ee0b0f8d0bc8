#include "Platform/AVFoundation/Player/PicturePresenter.h"

#include "Platform/AVFoundation/Engine/FrameConverter.h"

#include <algorithm>
#include <chrono>
#include <cmath>

using namespace MediaEngine;

namespace PlayerEngine {

namespace {

// Pictures later than this (real time) behind the clock are given up on: decoding cannot keep
// up, and playback leaves pictures out to catch up. Anything less is shown late, not dropped.
constexpr auto kMaximumLateness = std::chrono::milliseconds(200);

} // namespace

FramePtr referenceTo(const AVFrame* frame)
{
    FramePtr reference = makeFrame();
    if (!reference || av_frame_ref(reference.get(), frame) < 0)
        return nullptr;
    return reference;
}

PicturePresenter::PicturePresenter(const MovieTimeline& timeline, const PlaybackClock& clock, PresentedStill& still,
                                   PlaybackReports& reports)
    : timeline(timeline), clock(clock), still(still), reports(reports)
{
}

PicturePresenter::~PicturePresenter() = default;

CGImageRef PicturePresenter::convert(const AVFrame* frame)
{
    if (!converter)
        converter = std::make_unique<FrameConverter>();
    lastConversionAt = SteadyClock::now();
    return converter->convert(frame);
}

// `decoded` is the picture's decoded frame, kept for stillFrameAt (none: not kept).
void PicturePresenter::present(const CGImageRef& picture, std::int64_t ticks, FramePtr decoded)
{
    shownTicks = ticks;
    hasShown = true;
    const CMTime time = timeline.timeOfTicks(ticks);
    still.present(std::move(decoded), ticks, time);
    reports.tell([&](PlaybackEngine::Delegate& d) { d.engineDidPresentPicture(picture, time); });
}

// The picture on screen is known to be the frame shown at `time` too.
void PicturePresenter::restOn(const CMTime& time)
{
    if (hasShown)
        still.restOn(shownTicks, time);
}

// Playback stops: the picture on screen is shown up to the next one's time when that one is
// the very next picture.
void PicturePresenter::boundStillByNext()
{
    if (hasNext && nextFollowsShown && hasShown)
        still.showUntil(shownTicks, timeline.timeOfTicks(nextTicks));
}

void PicturePresenter::dropNext()
{
    hasNext = false;
    nextImage.reset();
    nextFrame.reset();
}

// Whether the pictures have fallen so far behind the clock that decoding cannot keep up: the
// picture on screen was due more than kMaximumLateness of real time ago.
bool PicturePresenter::fallenBehind(std::int64_t nowNs) const
{
    const double behindNs = static_cast<double>(nowNs - timeline.nanosecondsOfTicks(shownTicks));
    const double lateness = behindNs / std::max(std::abs(clock.rate()), 1e-9);
    return lateness > std::chrono::duration<double, std::nano>(kMaximumLateness).count();
}

// Decodes and converts the picture to show after the one on screen; a late one is shown late
// (a busy machine delays the decode thread now and then, and it catches up at once). Only
// when the pictures have fallen far behind does it aim at the one due now, leaving out those
// between (undecoded where nothing refers to them).
void PicturePresenter::prepareNext(std::int64_t nowNs)
{
    aboutToDecode();
    NSError error;
    const AVFrame* frame = nullptr;
    const std::int64_t nowTicks = timeline.ticksOfNanoseconds(nowNs);
    bool follows = false;
    if (!hasShown) {
        frame = reader->exactFrame(nowTicks, &error);
    } else if (nowTicks > saturatedTicks(CMTimeMath::Int128(shownTicks) + timeline.frameTicks + timeline.frameTicks / 2)
               && fallenBehind(nowNs)) {
        frame = reader->exactFrame(nowTicks, &error);
        if (frame && reader->presentationTicks(frame) <= shownTicks) {
            frame = reader->frameAfter(shownTicks, &error); // a gap in the stream: the next comes later
            follows = true;
        }
    } else {
        frame = reader->frameAfter(shownTicks, &error);
        follows = true;
    }
    if (!frame) {
        videoExhausted = true; // the last picture, or one that cannot be decoded, ends them
        return;
    }
    const std::int64_t ticks = reader->presentationTicks(frame);
    if (hasShown && ticks <= shownTicks) {
        retryNs = nowNs + timeline.nanosecondsOfTicks(timeline.frameTicks) - timeline.nanosecondsOfTicks(0);
        return;
    }
    CGImageRef picture = convert(frame);
    if (!picture) {
        shownTicks = ticks; // an unconvertible picture is passed over
        hasShown = true;
        return;
    }
    nextImage = std::move(picture);
    nextFrame = referenceTo(frame);
    nextFollowsShown = follows;
    nextTicks = ticks;
    hasNext = true;
}

void PicturePresenter::aboutToDecode() const
{
    if (decodeHook)
        decodeHook();
}

void PicturePresenter::presentNext()
{
    if (countDrops && hasShown) {
        const double gap = static_cast<double>(nextTicks - shownTicks) / static_cast<double>(timeline.frameTicks);
        const auto dropped = static_cast<std::int64_t>(std::llround(gap)) - 1;
        if (dropped > 0)
            reports.count([&](PlaybackEngine::Statistics& s) { s.picturesDropped += dropped; });
    }
    reports.count([](PlaybackEngine::Statistics& s) { ++s.picturesPresented; });
    countDrops = true;
    CGImageRef picture = std::move(nextImage);
    FramePtr decoded = std::move(nextFrame);
    dropNext();
    present(picture, nextTicks, std::move(decoded));
}

} // namespace PlayerEngine
