#pragma once

#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/CoreMedia/CMTime.h"

#include <memory>

namespace PlayerEngine {
struct StillFrame;
}

// A picture a player showed, kept as the decoder gave it: converted again at another size it
// gives the very pixels AVAssetImageGenerator answers for its time with zero tolerances and the
// same settings, without decoding anything. A player answers one only while it knows the
// picture to be the frame shown at the time asked for (AVPlayer::stillPictureAtTime).
//
// Immutable; usable on any thread. It holds one decoded picture (the decoder's own buffers,
// shared, not copied) until it is let go.
class AVPlayerStillPicture {
public:
    AVPlayerStillPicture(std::shared_ptr<const PlayerEngine::StillFrame> frame, const AVAssetRef& asset);
    ~AVPlayerStillPicture();
    AVPlayerStillPicture(const AVPlayerStillPicture&) = delete;
    AVPlayerStillPicture& operator=(const AVPlayerStillPicture&) = delete;

    // The picture's own time in the movie.
    CMTime presentationTime() const;

    // The picture as shown (clean aperture, pixel aspect), turned by the video track's preferred
    // transform when asked, scaled down into `maximumSize` (a zero side leaves that side free;
    // never scaled up), as AVAssetImageGenerator sizes it. nullptr when it cannot be converted.
    CGImageRef copyCGImage(CGSize maximumSize, bool appliesPreferredTrackTransform) const;

private:
    std::shared_ptr<const PlayerEngine::StillFrame> m_frame;
    int m_clockwiseQuarterTurns = 0;
    bool m_mirrored = false;
};
