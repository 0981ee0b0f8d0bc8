#pragma once

// Private to the playback engine: the picture last presented and the movie times it is known to
// be shown at: [from, through], and up to `before` (excluded) when that is numeric.
//
// Written by the decode thread, read by any thread (a player's image requests): everything under
// the one lock it owns.

#include "Platform/AVFoundation/Engine/FFmpegPtr.h"
#include "Platform/AVFoundation/Player/PlaybackEngine.h"
#include "Platform/CoreMedia/CMTime.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace PlayerEngine {

class PresentedStill {
public:
    // The picture of `ticks`, shown at `time`, is on screen; `decoded` is its decoded frame (none:
    // not kept).
    void present(MediaEngine::FramePtr decoded, std::int64_t ticks, const CMTime& time);
    // The picture of `shownTicks`, when it is the one kept, is known to be the frame shown at
    // `time` too.
    void restOn(std::int64_t shownTicks, const CMTime& time);
    // The picture of `shownTicks`, when it is the one kept, is shown up to `before` (excluded).
    void showUntil(std::int64_t shownTicks, const CMTime& before);

    // See PlaybackEngine::stillFrameAt.
    std::shared_ptr<const StillFrame> frameAt(const CMTime& time) const;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const StillFrame> m_still;
    std::int64_t m_ticks = 0;
    CMTime m_from = kCMTimeInvalid;
    CMTime m_through = kCMTimeInvalid;
    CMTime m_before = kCMTimeInvalid;
};

} // namespace PlayerEngine
