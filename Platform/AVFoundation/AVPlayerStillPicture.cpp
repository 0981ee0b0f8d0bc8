#include "Platform/AVFoundation/AVPlayerStillPicture.h"

#include "Platform/AVFoundation/AVMediaFormat.h"
#include "Platform/AVFoundation/Engine/FrameConverter.h"
#include "Platform/AVFoundation/Engine/MediaProbe.h"
#include "Platform/AVFoundation/Player/PlaybackEngine.h"
#include "Platform/Foundation/NSProcessInfo.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace MediaEngine;

namespace {

// The quarter turn and mirror a preferred transform makes, when it makes one: a mirror flips
// the sign of the determinant; undone, the first column points along the turned x axis.
PictureTurn quarterTurnOf(const CGAffineTransform& t)
{
    const double scale = std::hypot(t.a, t.b);
    if (!(scale > 0))
        return {};
    const bool mirrored = t.a * t.d - t.b * t.c < 0;
    const double x = (mirrored ? -t.a : t.a) / scale;
    const double y = t.b / scale;
    const double c = (mirrored ? -t.c : t.c) / scale;
    const double d = t.d / scale;
    const double quarters = std::atan2(y, x) / (std::numbers::pi / 2);
    const long turns = std::lround(quarters);
    // Anything but a quarter turn (a shear, an odd angle) shows the picture as stored.
    const auto near = [](double v, double target) { return std::fabs(v - target) < 1e-3; };
    if (!near(quarters, double(turns)) || !near(c, -y) || !near(d, x))
        return {};
    return PictureTurn{static_cast<int>(((turns % 4) + 4) % 4), mirrored};
}

// The video track's turn: the one the image generator applies for the same asset.
PictureTurn turnOfVideo(const AVAssetRef& asset)
{
    if (!asset)
        return {};
    const ProbeResult& probe = asset->probe();
    if (probe.videoStream < 0)
        return {};
    const int trackID = probe.streams[static_cast<std::size_t>(probe.videoStream)].trackID;
    for (const AVAssetTrack& track : asset->tracks())
        if (track.trackID() == trackID && track.mediaType() == AVMediaTypeVideo)
            return quarterTurnOf(track.preferredTransform());
    return {};
}

} // namespace

AVPlayerStillPicture::AVPlayerStillPicture(std::shared_ptr<const PlayerEngine::StillFrame> frame,
                                           const AVAssetRef& asset)
    : m_frame(std::move(frame))
{
    const PictureTurn turn = turnOfVideo(asset);
    m_clockwiseQuarterTurns = turn.clockwiseQuarterTurns;
    m_mirrored = turn.mirrored;
}

AVPlayerStillPicture::~AVPlayerStillPicture() = default;

CMTime AVPlayerStillPicture::presentationTime() const
{
    return m_frame ? m_frame->presentationTime : kCMTimeInvalid;
}

CGImageRef AVPlayerStillPicture::copyCGImage(CGSize maximumSize, bool appliesPreferredTrackTransform) const
{
    const AVFrame* frame = m_frame ? m_frame->frame.get() : nullptr;
    if (!frame)
        return nullptr;
    const PictureTurn turn =
        appliesPreferredTrackTransform ? PictureTurn{m_clockwiseQuarterTurns, m_mirrored} : PictureTurn{};
    const PictureSize shown = FrameConverter::displaySize(frame);
    if (shown.width <= 0 || shown.height <= 0)
        return nullptr;
    // The box bounds the picture as answered, after the turn.
    const double answeredWidth = turn.swapsSides() ? shown.height : shown.width;
    const double answeredHeight = turn.swapsSides() ? shown.width : shown.height;
    double fit = 1;
    if (maximumSize.width > 0)
        fit = std::min(fit, maximumSize.width / answeredWidth);
    if (maximumSize.height > 0)
        fit = std::min(fit, maximumSize.height / answeredHeight);
    const int width = std::max(1, static_cast<int>(std::lround(answeredWidth * fit)));
    const int height = std::max(1, static_cast<int>(std::lround(answeredHeight * fit)));
    FrameConverter converter;
    converter.setThreadCount(std::max(1, static_cast<int>(NSProcessInfo::processInfo().activeProcessorCount())));
    // The converter scales the stored picture, then turns it.
    return turn.swapsSides() ? converter.convert(frame, height, width, turn)
                             : converter.convert(frame, width, height, turn);
}
