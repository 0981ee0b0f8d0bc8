#pragma once

// Private to the playback engine: what the player asks of the decode thread.
//
// Any thread: the requesting threads write, the decode thread takes the requests in batches.
// Every member is atomic or guarded by `mutex`; `wake` tells the decode thread of a change, and
// `stepsSettled` those who wait for steps to be carried out.

#include "Platform/CoreMedia/CMTime.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace PlayerEngine {

struct PlaybackRequests {
    struct Command {
        enum class Kind { Seek, Step } kind = Kind::Seek;
        std::uint64_t seekID = 0;
        CMTime time = kCMTimeZero;
        CMTime toleranceBefore = kCMTimeZero;
        CMTime toleranceAfter = kCMTimeZero;
        std::int64_t count = 0;
        std::uint64_t stepNumber = 0; // of the last step request it carries out
        std::int64_t stepRequests = 1; // the step requests it carries out together
        std::uint64_t epoch = 0;
    };

    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> busy{true}; // in work that may take long (opening, seeking, stepping)
    std::deque<Command> commands;
    std::atomic<std::uint64_t> seekGeneration{0}; // counts seek requests
    std::atomic<std::uint64_t> requestCounter{0}; // counts every request
    double requestedRate = 0;
    std::uint64_t rateEpoch = 0;
    bool rateChanged = false;
    std::vector<std::int64_t> requestedIntervals;
    bool intervalsChanged = false;
    std::atomic<float> volume{1.0f};

    std::atomic<bool> opened{false}; // the movie opened and can be stepped
    std::condition_variable stepsSettled;
    std::uint64_t stepsAsked = 0; // numbers the step requests, from 1
    std::uint64_t stepsDone = 0; // the steps up to this number are carried out or dropped

    // With `mutex` held; the caller tells `stepsSettled` once it has let the mutex go.
    void settleStepsThrough(std::uint64_t stepNumber) { stepsDone = std::max(stepsDone, stepNumber); }
};

} // namespace PlayerEngine
