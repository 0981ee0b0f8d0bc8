#pragma once

#include "Platform/AVFoundation/AVPlayerItem.h"
#include "Platform/AVFoundation/AVPlayerPictureFeed.h"
#include "Platform/AVFoundation/AVPlayerPlaybackStatistics.h"
#include "Platform/AVFoundation/AVPlayerStillPicture.h"
#include "Platform/CoreMedia/CMTime.h"
#include "Platform/Dispatch/DispatchObject.h"
#include "Platform/Foundation/NSObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace PlayerEngine {
class PlaybackEngine;
}

// The object a periodic time observer is known by; removeTimeObserver takes it back.
class AVPeriodicTimeObserver : public NSObject {
public:
    CMTime interval() const { return m_interval; }
    // The queue the block runs on (the main queue when none was given).
    const dispatch_queue_t& queue() const { return m_queue; }

private:
    friend class AVPlayer;
    AVPeriodicTimeObserver(const CMTime& interval, dispatch_queue_t queue)
        : m_interval(interval), m_queue(std::move(queue))
    {
    }
    CMTime m_interval;
    dispatch_queue_t m_queue;
};

// Plays one item: pictures to its picture feed, sound to the default sound device.
//
// Everything returns at once: loading, seeking and stepping happen on the player's decode
// thread (see Platform/AVFoundation/Player/PlaybackEngine.h). Methods may be called from any
// thread; the player is meant for the main thread, where its notifications, completion handlers
// and (by default) time observers run.
//
// Observable keys: "rate" and "volume", told on the thread that changes them; the player's own
// change (the rate becomes 0 at the end of forward playback, or at the start of backward
// playback) is made and told on the main thread, before AVPlayerItemDidPlayToEndTimeNotification.
class AVPlayer : public NSObject, public std::enable_shared_from_this<AVPlayer> {
public:
    // A player without an item: it plays nothing, and its seeks complete at once, unfinished.
    static std::shared_ptr<AVPlayer> player();
    // A player of the item, which starts loading at once. An item plays in one player only: a
    // second player made with it gets no item (and says so on the console).
    static std::shared_ptr<AVPlayer> playerWithPlayerItem(std::shared_ptr<AVPlayerItem> item);
    static std::shared_ptr<AVPlayer> playerWithURL(const NSURL& url);
    ~AVPlayer() override;

    std::shared_ptr<AVPlayerItem> currentItem() const { return m_item; }

    // 0 paused, 1 normal speed; other positive rates play faster or slower (with sound from 0.25
    // to 4, silent beyond); negative rates play the pictures backward without sound and pause
    // at the start (no notification). A rate that is not a number, or is infinite, is kept as
    // given but nothing moves. Playing at the end of the item ends again at once: the rate goes
    // back to 0 and the end is posted again. Setting the rate announces "rate" every time,
    // whether the value changes or not.
    float rate() const;
    void setRate(float rate);
    void play() { setRate(1.0f); }
    void pause() { setRate(0.0f); }

    // 0 to 1 (values outside are clamped; not a number leaves the volume as it is). Setting it
    // announces "volume" every time.
    float volume() const;
    void setVolume(float volume);

    // The playback time, within the item's span. After a seek with zero tolerances it reads the
    // time asked for; while a seek is under way it reads the time the seek goes to. After a
    // pause it reads where the clock stopped, whose frame the player shows, even when playback's
    // pictures were behind the clock. While frame steps are under way it reads the time of the
    // frame they end on: as only decoding tells the frames' times, it waits for the decode
    // thread to find it (which never waits for the caller); not while the item is still loading,
    // when nothing can be stepped yet and a file may keep the decode thread waiting.
    CMTime currentTime() const;

    // Seeks: the player shows the frame shown at `time` (zero tolerances), or a frame within the
    // tolerances that is quicker to reach (infinite ones: the frame on screen or the keyframe
    // nearest to `time`, whichever is nearer), then goes on playing at its rate. Times are
    // clamped to the item's span. A later seek overtakes an earlier one that has not completed:
    // the earlier completion handler is called at once, on the calling thread, with false. A
    // completed seek calls its handler on the main queue with true. A time that is not a number,
    // or a player without a playable item, completes at once with false. Negative tolerances
    // count as zero; tolerances that are not numbers count as infinite. The forms without
    // tolerances use infinite ones.
    using SeekCompletion = std::function<void(bool finished)>;
    void seekToTime(const CMTime& time);
    void seekToTime(const CMTime& time, SeekCompletion completionHandler);
    void seekToTime(const CMTime& time, const CMTime& toleranceBefore, const CMTime& toleranceAfter);
    void seekToTime(const CMTime& time, const CMTime& toleranceBefore, const CMTime& toleranceAfter,
                    SeekCompletion completionHandler);

    // Calls `block` on `queue` (the main queue when null) with the playback time of the moment it
    // is called for: each time playback crosses a multiple of `interval` of movie time (in either
    // direction; several crossed at once while the machine was busy make one call), after each
    // completed seek or step, and when playback starts or stops. An interval that is not a
    // positive number installs nothing and answers nullptr. Calls already queued when the
    // observer is removed, or the player destroyed, are dropped.
    std::shared_ptr<AVPeriodicTimeObserver>
    addPeriodicTimeObserverForInterval(const CMTime& interval, dispatch_queue_t queue,
                                       std::function<void(const CMTime&)> block);
    // Removes an observer of this player; anything else is ignored.
    void removeTimeObserver(const std::shared_ptr<NSObject>& observer);

    // The pictures the player shows (for the player layer).
    const AVPlayerPictureFeedRef& pictureFeed() const { return m_feed; }

    // The picture on screen, for grabbing it again without decoding, when the player knows it to
    // be the frame shown at `time`: it rests there (after opening, a seek, a step, a pause or the
    // end). nullptr otherwise: while a seek is under way, before the picture has reached the main
    // thread, for any other time. Any thread.
    std::shared_ptr<const AVPlayerStillPicture> stillPictureAtTime(const CMTime& time) const;

    NSObjectValue valueForKey(const std::string& key) const override;

    // What the decode thread has done, for measurements and tests.
    using PlaybackStatistics = AVPlayerPlaybackStatistics;
    PlaybackStatistics playbackStatistics() const;

private:
    class EngineBridge;
    struct TimeObserver;
    struct PendingSeek;

    AVPlayer();
    void attach(std::shared_ptr<AVPlayerItem> item);
    void stepByCount(NSInteger count); // for the item
    friend class AVPlayerItem;

    // Main thread, from the decode thread's reports.
    void itemDidLoad(const CMTime& duration, CGSize presentationSize);
    void itemDidFail(const NSError& error);
    void seekDidFinish(std::uint64_t seekID, bool finished, const CMTime& time);
    void stepDidFinish(const CMTime& time);
    void playbackDidReachEnd(std::uint64_t epoch, bool forward);
    // Any thread.
    void timeDidCrossBoundary(const CMTime& time);
    void fireAllObservers(const CMTime& time); // after seeks and when playback starts or stops
    void fire(const std::shared_ptr<TimeObserver>& observer, const CMTime& time);
    void updateObserverIntervals(); // with m_mutex held
    void changeRate(float rate);
    // currentTime() without waiting for the steps under way: the time they started from.
    CMTime timeWithoutWaitingForSteps() const;

    mutable std::mutex m_mutex;
    std::shared_ptr<AVPlayerItem> m_item;
    AVPlayerPictureFeedRef m_feed;
    float m_rate = 0;
    float m_volume = 1;
    std::uint64_t m_epoch = 0;
    std::uint64_t m_seekCounter = 0;
    std::uint64_t m_lastStepSinceSeek = 0; // the engine's number of it; 0: none
    std::unique_ptr<PendingSeek> m_pendingSeek;
    std::vector<std::shared_ptr<TimeObserver>> m_observers;
    std::unique_ptr<EngineBridge> m_bridge;
    std::unique_ptr<PlayerEngine::PlaybackEngine> m_engine;
};

using AVPlayerRef = std::shared_ptr<AVPlayer>;
