#pragma once

// Private to the playback engine: what the decode thread tells.
//
// Any thread: the decode thread tells the delegate and counts into the statistics; the engine's
// owner cuts the delegate off and reads the statistics. Each under a lock of its own.

#include "Platform/AVFoundation/Player/PlaybackEngine.h"

#include <mutex>

namespace PlayerEngine {

struct PlaybackReports {
    std::mutex delegateMutex;
    PlaybackEngine::Delegate* delegate = nullptr;

    mutable std::mutex statisticsMutex;
    PlaybackEngine::Statistics stats;

    template <class F>
    void tell(F&& f)
    {
        std::lock_guard lock(delegateMutex);
        if (delegate)
            f(*delegate);
    }

    template <class F>
    void count(F&& f)
    {
        std::lock_guard lock(statisticsMutex);
        f(stats);
    }
};

} // namespace PlayerEngine
