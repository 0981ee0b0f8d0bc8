/*
 * Plays one item by driving a PlaybackEngine and turns the engine's reports into item status, seek
 * handlers, observer calls and notifications. Rate changes, seeks and steps go down under m_mutex,
 * each with a new m_epoch that tells a late end-of-movie report from a current one. Reports come
 * back through EngineBridge, mostly by way of the main queue. While a seek is pending its target
 * stands in for the clock. Seek handlers and observer blocks are called with the mutex released,
 * so they may call back into the player.
 */
#include "Platform/AVFoundation/AVPlayer.h"

#include "Platform/AVFoundation/AVError.h"
#include "Platform/AVFoundation/Player/PlaybackClock.h"
#include "Platform/AVFoundation/Player/PlaybackEngine.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSObjectValue.h"

#include <algorithm>
#include <atomic>
#include <cmath>

using PlayerEngine::nanosecondsOf;

namespace {

// Observers with finer intervals are called at most this often while playing.
constexpr std::int64_t kFinestObserverInterval = 1000 * 1000;

// Rounds down, where C++ division rounds toward zero: -1 / 10 gives -1 here instead of 0. Without
// that, the intervals just before and just after time zero would share index 0 and the boundary
// between them would go unnoticed.
std::int64_t floorDivide(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Leaves the engine two kinds of tolerance: a numeric one of zero or more, or positive infinity.
// Invalid and indefinite count as no limit, negative as exact.
CMTime normalizedTolerance(const CMTime& tolerance)
{
    if (!CMTIME_IS_VALID(tolerance) || CMTIME_IS_INDEFINITE(tolerance) || CMTIME_IS_POSITIVE_INFINITY(tolerance))
        return kCMTimePositiveInfinity;
    if (CMTIME_IS_NEGATIVE_INFINITY(tolerance) || CMTimeCompare(tolerance, kCMTimeZero) < 0)
        return kCMTimeZero;
    return tolerance;
}

} // namespace

// The one seek the engine has not answered yet. The id is matched against the engine's report, so
// an answer to an overtaken seek is not taken for this one.
struct AVPlayer::PendingSeek {
    std::uint64_t id = 0;
    CMTime target;
    SeekCompletion completion;
};

// The interval index is the time divided by the interval, rounded down: with 250 ms, 0.6 s is in
// interval 2 and 0.75 s begins interval 3. The active flag is shared with the calls already
// queued, so clearing it silences them even after the observer is erased.
struct AVPlayer::TimeObserver {
    std::shared_ptr<AVPeriodicTimeObserver> token;
    std::int64_t intervalNanoseconds = 1;
    dispatch_queue_t queue;
    std::function<void(const CMTime&)> block;
    std::int64_t lastIndex = 0; // guarded by the player's mutex
    std::shared_ptr<std::atomic<bool>> active = std::make_shared<std::atomic<bool>>(true);
};

// Hands the decode thread's reports to the player: on the main queue, except pictures (to the
// feed, which has its own delivery) and observer boundaries (the player sends the calls to each
// observer's queue). The engine stops calling before the player's members go.
class AVPlayer::EngineBridge final : public PlayerEngine::PlaybackEngine::Delegate {
public:
    EngineBridge(AVPlayer* player, std::weak_ptr<AVPlayer> weakPlayer, AVPlayerPictureFeedRef feed)
        : m_player(player), m_weakPlayer(std::move(weakPlayer)), m_feed(std::move(feed))
    {
    }

    void engineDidLoad(const PlayerEngine::LoadedMovie& movie) override
    {
        onMain([movie](AVPlayer& p) { p.itemDidLoad(movie.duration, movie.presentationSize); });
    }
    void engineDidFail(const NSError& error) override
    {
        onMain([error](AVPlayer& p) { p.itemDidFail(error); });
    }
    void engineDidPresentPicture(const CGImageRef& picture, const CMTime& presentationTime) override
    {
        // Published on the calling thread, so a busy main queue does not delay pictures.
        m_feed->publish(picture, presentationTime);
    }
    void engineDidFinishSeek(std::uint64_t seekID, bool finished, const CMTime& time) override
    {
        onMain([seekID, finished, time](AVPlayer& p) { p.seekDidFinish(seekID, finished, time); });
    }
    void engineDidFinishStep(const CMTime& time) override
    {
        onMain([time](AVPlayer& p) { p.stepDidFinish(time); });
    }
    void engineDidReachEnd(std::uint64_t epoch, bool forward) override
    {
        onMain([epoch, forward](AVPlayer& p) { p.playbackDidReachEnd(epoch, forward); });
    }
    void engineDidCrossObserverBoundary(const CMTime& time) override { m_player->timeDidCrossBoundary(time); }

private:
    template <class F>
    void onMain(F&& f)
    {
        // The decode thread never holds the player: a report arriving after the player has
        // gone is dropped on the main thread.
        dispatch_async(dispatch_get_main_queue(), [weak = m_weakPlayer, f = std::forward<F>(f)] {
            // The strong pointer keeps the player alive while the report is handled.
            if (auto player = weak.lock())
                f(*player);
        });
    }

    // Used for observer boundaries alone, which are handled on the engine's thread without the
    // weak pointer. That relies on the destructor ending the engine first.
    AVPlayer* m_player;
    std::weak_ptr<AVPlayer> m_weakPlayer;
    AVPlayerPictureFeedRef m_feed;
};

AVPlayer::AVPlayer() : m_feed(AVPlayerPictureFeed::make()) {}

AVPlayer::~AVPlayer()
{
    // The engine first: once it is gone, nothing calls the bridge or this player any more.
    m_engine.reset();
    // Must outlive the engine, which holds a plain pointer to it.
    m_bridge.reset();
    // Calls already queued for the observers are dropped with the player.
    for (const auto& observer : m_observers)
        observer->active->store(false);
}

std::shared_ptr<AVPlayer> AVPlayer::player()
{
    return std::shared_ptr<AVPlayer>(new AVPlayer());
}

std::shared_ptr<AVPlayer> AVPlayer::playerWithPlayerItem(std::shared_ptr<AVPlayerItem> item)
{
    // attach takes weak pointers to the player, so it can run only once a shared_ptr owns it, not
    // in the constructor. With a null item the player stays empty.
    auto made = player();
    made->attach(std::move(item));
    return made;
}

std::shared_ptr<AVPlayer> AVPlayer::playerWithURL(const NSURL& url)
{
    return playerWithPlayerItem(AVPlayerItem::playerItemWithURL(url));
}

void AVPlayer::attach(std::shared_ptr<AVPlayerItem> item)
{
    if (!item)
        return;
    {
        // Test and set happen under the item's own mutex, so two players cannot both claim it. The
        // player refused is left without item or engine: its time stays zero and its seeks are
        // refused.
        std::lock_guard lock(item->m_mutex);
        if (item->m_attached) {
            consolePrintLine("AVPlayer: an item cannot be played by more than one player");
            return;
        }
        item->m_attached = true;
        item->m_player = weak_from_this();
    }
    m_item = std::move(item);
    // Made before the engine, which is given its address.
    m_bridge = std::make_unique<EngineBridge>(this, weak_from_this(), m_feed);
    if (!m_item->asset()) {
        // Reported later on the main queue, like the engine's own failures, so the caller has the
        // player in hand before the item fails.
        dispatch_async(dispatch_get_main_queue(), [weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->itemDidFail(AVErrorMake(AVErrorInvalidSourceMedia, "The item has no asset to play."));
        });
        return;
    }
    m_engine = std::make_unique<PlayerEngine::PlaybackEngine>(m_item->asset(), m_bridge.get());
}

// --- Rate and volume

float AVPlayer::rate() const
{
    std::lock_guard lock(m_mutex);
    return m_rate;
}

void AVPlayer::setRate(float rate)
{
    changeRate(rate);
}

// Observers are fired only when playback starts or stops: 0 to 1 and 1 to 0 do, 1 to 2 does not.
void AVPlayer::changeRate(float rate)
{
    float old = 0;
    // Playback starts from the time before the change (the decode thread may move the clock at
    // once) and stops at the time after it (a pause stops the clock at once).
    const CMTime before = timeWithoutWaitingForSteps();
    // The lock is taken inside the change block, so it is free again when changeValueForKey goes
    // on.
    changeValueForKey("rate", [&] {
        std::lock_guard lock(m_mutex);
        old = m_rate;
        m_rate = rate;
        // Raised under the same lock as the engine call, so the engine receives requests in the
        // order of their epochs.
        const std::uint64_t epoch = ++m_epoch;
        if (m_engine)
            m_engine->setRate(rate, epoch);
    });
    // Not a number counts as playing, as everywhere else.
    if ((old != 0) != (rate != 0))
        fireAllObservers(rate != 0 ? before : timeWithoutWaitingForSteps());
}

float AVPlayer::volume() const
{
    std::lock_guard lock(m_mutex);
    return m_volume;
}

void AVPlayer::setVolume(float volume)
{
    changeValueForKey("volume", [&] {
        std::lock_guard lock(m_mutex);
        // Not a number keeps the old volume, as clamp would let it through. Otherwise 1.5 becomes
        // 1 and -0.2 becomes 0.
        if (!std::isnan(volume))
            m_volume = std::clamp(volume, 0.0f, 1.0f);
        if (m_engine)
            m_engine->setVolume(m_volume);
    });
}

NSObjectValue AVPlayer::valueForKey(const std::string& key) const
{
    if (key == "rate")
        return NSNumber(rate());
    if (key == "volume")
        return NSNumber(volume());
    return NSObject::valueForKey(key);
}

// --- Time and seeks

CMTime AVPlayer::currentTime() const
{
    // The step number is copied out and the mutex released before the engine is asked, so a wait
    // for the steps does not hold up other users of the mutex.
    std::uint64_t lastStep = 0;
    {
        std::lock_guard lock(m_mutex);
        lastStep = m_lastStepSinceSeek;
    }
    // The steps go on from the seek before them, if any: once they are carried out the clock
    // holds where they end.
    if (lastStep != 0) {
        // No test for a null engine is needed: stepByCount sets a number only when there is one.
        // An empty answer falls through to the plain time.
        if (const auto afterSteps = m_engine->timeAfterStep(lastStep))
            return *afterSteps;
    }
    return timeWithoutWaitingForSteps();
}

// A pending seek answers with its target, held within the movie: in a movie of 10 s, 12 s reads as
// 10 s and -1 s as zero. An infinite target means the end, which has no number until the duration
// is known; until then the clock is read instead.
CMTime AVPlayer::timeWithoutWaitingForSteps() const
{
    std::lock_guard lock(m_mutex);
    if (m_pendingSeek) {
        const CMTime duration = m_item ? m_item->duration() : kCMTimeIndefinite;
        CMTime target = m_pendingSeek->target;
        if (CMTIME_IS_POSITIVE_INFINITY(target) && !CMTIME_IS_NUMERIC(duration))
            return m_engine ? m_engine->currentTime() : kCMTimeZero;
        target = CMTimeMaximum(target, kCMTimeZero);
        if (CMTIME_IS_NUMERIC(duration))
            target = CMTimeMinimum(target, duration);
        return target;
    }
    return m_engine ? m_engine->currentTime() : kCMTimeZero;
}

// Answers only when the engine's frame is the picture now in the feed, judged by presentation
// time, so the still matches what was last published. During a seek there is none.
std::shared_ptr<const AVPlayerStillPicture> AVPlayer::stillPictureAtTime(const CMTime& time) const
{
    std::shared_ptr<const PlayerEngine::StillFrame> frame;
    {
        std::lock_guard lock(m_mutex);
        if (!m_engine || !m_item || m_pendingSeek)
            return nullptr;
        frame = m_engine->stillFrameAt(time);
    }
    if (!frame || CMTimeCompare(m_feed->currentPicture().presentationTime, frame->presentationTime) != 0)
        return nullptr;
    return std::make_shared<AVPlayerStillPicture>(std::move(frame), m_item->asset());
}

void AVPlayer::seekToTime(const CMTime& time)
{
    seekToTime(time, kCMTimePositiveInfinity, kCMTimePositiveInfinity, nullptr);
}

void AVPlayer::seekToTime(const CMTime& time, SeekCompletion completionHandler)
{
    seekToTime(time, kCMTimePositiveInfinity, kCMTimePositiveInfinity, std::move(completionHandler));
}

void AVPlayer::seekToTime(const CMTime& time, const CMTime& toleranceBefore, const CMTime& toleranceAfter)
{
    seekToTime(time, toleranceBefore, toleranceAfter, nullptr);
}

// Each seek replaces the one pending. If a seek to 8 s follows one to 5 s still under way, the
// first handler gets false at once, the engine's report on it is dropped by seekDidFinish, and the
// second handler hears the outcome of its own seek. Without an engine, with a failed item or for
// an invalid or indefinite time, the new handler gets false and the pending seek goes on.
void AVPlayer::seekToTime(const CMTime& time, const CMTime& toleranceBefore, const CMTime& toleranceAfter,
                          SeekCompletion completionHandler)
{
    SeekCompletion overtaken;
    bool refused = false;
    {
        std::lock_guard lock(m_mutex);
        const bool failed = m_item && m_item->status() == AVPlayerItemStatus::Failed;
        if (!m_engine || failed || !CMTIME_IS_VALID(time) || CMTIME_IS_INDEFINITE(time)) {
            refused = true;
        } else {
            if (m_pendingSeek)
                overtaken = std::move(m_pendingSeek->completion);
            auto pending = std::make_unique<PendingSeek>();
            pending->id = ++m_seekCounter;
            pending->target = time;
            pending->completion = std::move(completionHandler);
            m_pendingSeek = std::move(pending);
            // Steps made before this seek no longer decide the time, so currentTime answers the
            // new target.
            m_lastStepSinceSeek = 0;
            m_engine->seek(m_pendingSeek->id, time, normalizedTolerance(toleranceBefore),
                           normalizedTolerance(toleranceAfter), ++m_epoch);
        }
    }
    // Both calls come after the lock has gone, as a handler may well start the next seek.
    if (overtaken)
        overtaken(false);
    if (refused && completionHandler)
        completionHandler(false);
}

void AVPlayer::seekDidFinish(std::uint64_t seekID, bool finished, const CMTime& time)
{
    SeekCompletion completion;
    {
        std::lock_guard lock(m_mutex);
        if (!m_pendingSeek || m_pendingSeek->id != seekID)
            return; // overtaken: its handler has been told already
        // The pending seek is cleared before anyone is told, so a handler reading currentTime gets
        // the clock and not the old target. Observers are queued first, and only for a seek that
        // finished.
        completion = std::move(m_pendingSeek->completion);
        m_pendingSeek.reset();
    }
    if (finished)
        fireAllObservers(time);
    if (completion)
        completion(finished);
}

// The number the engine gives the step is kept so that currentTime can ask for the time after it.
// A count of zero changes nothing, not even the epoch.
void AVPlayer::stepByCount(NSInteger count)
{
    std::lock_guard lock(m_mutex);
    if (m_engine && count != 0)
        m_lastStepSinceSeek = m_engine->step(count, ++m_epoch);
}

void AVPlayer::stepDidFinish(const CMTime& time)
{
    fireAllObservers(time);
}

// --- Loading and the end

void AVPlayer::itemDidLoad(const CMTime& duration, CGSize presentationSize)
{
    if (m_item)
        m_item->becomeReady(duration, presentationSize);
}

void AVPlayer::itemDidFail(const NSError& error)
{
    if (m_item)
        m_item->becomeFailed(error);
}

void AVPlayer::playbackDidReachEnd(std::uint64_t epoch, bool forward)
{
    {
        std::lock_guard lock(m_mutex);
        // A later request (a seek, a new rate) has moved playback on since: not the end any more.
        if (epoch != m_epoch)
            return;
    }
    // Outside the lock, since changeRate takes it. The rate is already 0 when the notification
    // goes out, and reaching the start while playing backwards posts none.
    changeRate(0.0f);
    if (forward && m_item)
        NSNotificationCenter::defaultCenter()->postNotificationName(AVPlayerItemDidPlayToEndTimeNotification,
                                                                    m_item.get());
}

// --- Periodic time observers

std::shared_ptr<AVPeriodicTimeObserver>
AVPlayer::addPeriodicTimeObserverForInterval(const CMTime& interval, dispatch_queue_t queue,
                                             std::function<void(const CMTime&)> block)
{
    if (!CMTIME_IS_NUMERIC(interval) || CMTimeCompare(interval, kCMTimeZero) <= 0 || !block)
        return nullptr;
    if (!queue)
        queue = dispatch_get_main_queue();
    auto observer = std::make_shared<TimeObserver>();
    observer->token.reset(new AVPeriodicTimeObserver(interval, queue));
    // An interval that comes to zero nanoseconds is raised to 1, as it is used as a divisor.
    observer->intervalNanoseconds = std::max<std::int64_t>(1, nanosecondsOf(interval));
    observer->queue = std::move(queue);
    observer->block = std::move(block);
    // Read before locking, because timeWithoutWaitingForSteps takes the same mutex.
    const std::int64_t now = nanosecondsOf(timeWithoutWaitingForSteps());
    std::lock_guard lock(m_mutex);
    // Starting from the current interval keeps the first report from firing for a boundary already
    // passed.
    observer->lastIndex = floorDivide(now, observer->intervalNanoseconds);
    m_observers.push_back(observer);
    updateObserverIntervals();
    return observer->token;
}

void AVPlayer::removeTimeObserver(const std::shared_ptr<NSObject>& token)
{
    if (!token)
        return;
    std::lock_guard lock(m_mutex);
    const auto it =
        std::find_if(m_observers.begin(), m_observers.end(), [&](const auto& o) { return o->token == token; });
    if (it == m_observers.end())
        return;
    (*it)->active->store(false);
    m_observers.erase(it);
    updateObserverIntervals();
}

// The caller must hold m_mutex. An interval of 0.5 ms is raised to 1 ms, and equal ones are merged
// so that the engine watches each only once.
void AVPlayer::updateObserverIntervals()
{
    if (!m_engine)
        return;
    std::vector<std::int64_t> intervals;
    for (const auto& o : m_observers)
        intervals.push_back(std::max(o->intervalNanoseconds, kFinestObserverInterval));
    // unique removes only neighbouring duplicates, so the list has to be sorted first.
    std::sort(intervals.begin(), intervals.end());
    intervals.erase(std::unique(intervals.begin(), intervals.end()), intervals.end());
    m_engine->setObserverIntervals(std::move(intervals));
}

// The block gets the time of the moment it was called for (a boundary, a seek's time, where
// playback started or stopped), not the time when its queue gets to it.
void AVPlayer::fire(const std::shared_ptr<TimeObserver>& observer, const CMTime& time)
{
    // The call carries its own copies of the flag and the block, so it does not need the observer
    // to live on. The flag is read when the queue gets to it, which drops calls queued before a
    // removal.
    dispatch_async(observer->queue, [active = observer->active, block = observer->block, time] {
        if (active->load())
            block(time);
    });
}

void AVPlayer::fireAllObservers(const CMTime& time)
{
    const std::int64_t now = nanosecondsOf(time);
    std::vector<std::shared_ptr<TimeObserver>> observers;
    {
        std::lock_guard lock(m_mutex);
        // Moving each index to this time keeps the engine's next report from firing again for the
        // same interval.
        for (const auto& o : m_observers)
            o->lastIndex = floorDivide(now, o->intervalNanoseconds);
        // The list is copied so that the calls are sent with the mutex released.
        observers = m_observers;
    }
    for (const auto& o : observers)
        fire(o, time);
}

void AVPlayer::timeDidCrossBoundary(const CMTime& time)
{
    const std::int64_t now = nanosecondsOf(time);
    std::vector<std::shared_ptr<TimeObserver>> crossed;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& o : m_observers) {
            const std::int64_t index = floorDivide(now, o->intervalNanoseconds);
            // Any change of index counts, so playing backwards fires too. A jump over several
            // boundaries gives one call: with 500 ms, going from 0.4 s to 1.6 s moves the index
            // from 0 to 3 and fires once.
            if (index != o->lastIndex) {
                o->lastIndex = index;
                crossed.push_back(o);
            }
        }
    }
    for (const auto& o : crossed)
        fire(o, time);
}

// --- Statistics

AVPlayer::PlaybackStatistics AVPlayer::playbackStatistics() const
{
    std::lock_guard lock(m_mutex);
    // A player that never got an engine answers with default statistics.
    if (!m_engine)
        return {};
    return m_engine->statistics();
}
