#pragma once

// Private to the player: one movie's playback, on a decode thread of its own.
//
// The engine opens the movie, shows its first picture, then plays, seeks and steps as it is
// told. Every request returns at once: the work (file reading, decoding, converting pictures)
// happens on the decode thread, which reports back through its delegate. Pictures come from
// the media engine's exact-frame reader (a seek lands on the frame shown at the time, decoding
// from the keyframe before it and leaving unreferenced pictures undecoded); the sound is
// decoded by the same thread into a ring that the sound output pulls from.
//
// While playing, the decode thread prepares the next picture ahead of its time and hands it
// over when the clock reaches it. A picture that is late (the machine kept the thread from it for
// a moment) is shown late, and the pictures after it follow as fast as they decode until they
// are on time again; only when they have fallen far behind (decoding cannot keep up) does it aim
// at the picture due now and leave out the ones in between (counted as dropped). A pause stops
// the clock at once, and the decode thread then shows the frame of the time it stopped at, when
// the picture on screen is not that frame already (the pictures were behind). The clock runs
// on the steady clock and follows the sound device while one plays; a device that has not
// started yet or has stopped taking sound is not waited for, and sound that fell far behind is
// skipped ahead instead.
//
// Rates: positive rates play forward (with time-stretched sound from 0.25 to 4, silent beyond);
// negative rates play the pictures backward, silent; 0, infinities and NaN do not play.

#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AVFoundation/AVPlayerPlaybackStatistics.h"
#include "Platform/AVFoundation/Engine/FFmpegPtr.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/CoreMedia/CMTime.h"
#include "Platform/Foundation/NSError.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace PlayerEngine {

struct LoadedMovie {
    CMTime duration = kCMTimeIndefinite;
    CGSize presentationSize = CGSizeZero; // the stored picture, before any turn
    bool hasVideo = false;
    bool hasAudio = false;
};

// A decoded picture the engine presented, kept by reference (its pixels are the decoder's, never
// copied), so that it can be converted again at another size without decoding it again.
struct StillFrame {
    MediaEngine::FramePtr frame;
    CMTime presentationTime = kCMTimeInvalid;
};

class PlaybackEngine {
public:
    // Told of what the decode thread did, on the decode thread. A delegate must answer quickly
    // and must not call back into the engine's destructor.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void engineDidLoad(const LoadedMovie& movie) = 0;
        virtual void engineDidFail(const NSError& error) = 0;
        // A picture is due on screen now.
        virtual void engineDidPresentPicture(const CGImageRef& picture, const CMTime& presentationTime) = 0;
        // `finished` is false when the seek could not be carried out (a movie that failed).
        virtual void engineDidFinishSeek(std::uint64_t seekID, bool finished, const CMTime& time) = 0;
        virtual void engineDidFinishStep(const CMTime& time) = 0;
        // Playback reached the end (forward) or the start (backward) under the requests up to
        // `epoch`; the clock has stopped there. Told once per epoch.
        virtual void engineDidReachEnd(std::uint64_t epoch, bool forward) = 0;
        // While playing, the clock passed a boundary of one of the observer intervals.
        virtual void engineDidCrossObserverBoundary(const CMTime& time) = 0;
    };

    using Statistics = AVPlayerPlaybackStatistics;

    // Starts the decode thread, which opens the asset at once. `delegate` must stay valid until
    // the engine is destroyed.
    PlaybackEngine(AVAssetRef asset, Delegate* delegate);
    // Tells the delegate nothing more, stops the decode thread and returns without waiting for
    // work in progress (a long seek finishes on its own and is dropped).
    ~PlaybackEngine();
    PlaybackEngine(const PlaybackEngine&) = delete;
    PlaybackEngine& operator=(const PlaybackEngine&) = delete;

    // Requests; any thread; they return at once. `epoch` numbers the requests of the player.
    // A seek drops the seeks and steps not yet begun (the player completes them as cancelled).
    // Steps asked while the thread is busy are carried out together when they go the same way
    // (ten steps back cost one decoding, not ten). step() answers the step's number, for
    // timeAfterStep().
    void seek(std::uint64_t seekID, const CMTime& time, const CMTime& toleranceBefore, const CMTime& toleranceAfter,
              std::uint64_t epoch);
    std::uint64_t step(std::int64_t count, std::uint64_t epoch);
    void setRate(double rate, std::uint64_t epoch);
    void setVolume(float volume);
    // Interval lengths (media nanoseconds, > 0) at whose boundaries the delegate is told while
    // playing.
    void setObserverIntervals(std::vector<std::int64_t> intervals);

    // The clock's position: exact while stopped.
    CMTime currentTime() const;
    // The clock's position once the step numbered `stepNumber` and those before it have been
    // carried out (or dropped by a later seek): the time of the frame they end on. Waits for the
    // decode thread meanwhile, which needs the frames' times to find it (the thread never waits
    // for the caller, whatever thread that is). Nothing, at once, while the movie is not open
    // (opening may wait for a file that does not answer; a movie that failed steps nowhere) or
    // once the engine is being destroyed.
    std::optional<CMTime> timeAfterStep(std::uint64_t stepNumber) const;
    // The picture last presented, when the decode thread knows it to be the frame shown at
    // `time` (the one an exact image generator answers there): after it rested there (opening,
    // a seek, a step, a pause, an end reached). nullptr otherwise. Any thread.
    std::shared_ptr<const StillFrame> stillFrameAt(const CMTime& time) const;
    Statistics statistics() const;

    // Installs a function that the decode threads of the engines made from now on call before
    // each picture they look for once the movie is open (playing, seeking, stepping, settling on
    // a pause): tests slow decoding down with it, as a heavy movie on a loaded machine does, so
    // that the pictures fall behind the clock. An empty function removes it.
    using DecodeHook = std::function<void()>;
    static void setDecodeHookForTesting(DecodeHook hook);

private:
    struct Core;
    std::shared_ptr<Core> m_core;
};

} // namespace PlayerEngine
