/*
 * Drives the platform player of one movie and reports its state. Playing, pausing and seeking go
 * to the platform player; the user's rate, the clip range and the observed time are kept here and
 * set inside changeValueForKey, so key-value observers hear of them. One table maps observer
 * options to keys, and adding, removing and triggering all walk it. The movie is held by reference
 * and must outlive the player.
 */
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"

#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "OrbelFoundation/Core/Sources/KVO/KVODispatcher.h"
#include "OrbelGraphics/Media/AVPlayer+Media.h"
#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AVFoundation/AVPlayerItem.h"

#include <algorithm>

namespace {

const char kObservedTimeKey[] = "observedTime";
const char kUserRateKey[] = "userRate";
const char kUserVolumeKey[] = "userVolume";
const char kClipRangeKey[] = "clipRange";

// What each option observes, in the order every operation handles the options.
struct Observation {
    MoviePlayerOptions option;
    const char* key;
    bool onPlatformPlayer; // the key is the platform player's, not the movie player's
    void (*tell)(MoviePlayerObserver&, MoviePlayer&);
};

// Rate and volume are observed on the platform player, so a change made there directly is reported
// too. The lambdas read the value when they run, so an observer gets the current one.
const Observation kObservations[] = {
    {MoviePlayerOptions::Time, kObservedTimeKey, false,
     [](MoviePlayerObserver& o, MoviePlayer& p) { o.moviePlayerTimeDidChange(p, p.observedTime()); }},
    {MoviePlayerOptions::Rate, "rate", true,
     [](MoviePlayerObserver& o, MoviePlayer& p) { o.moviePlayerRateDidChange(p, p.rate()); }},
    {MoviePlayerOptions::UserRate, kUserRateKey, false,
     [](MoviePlayerObserver& o, MoviePlayer& p) { o.moviePlayerUserRateDidChange(p, p.userRate()); }},
    {MoviePlayerOptions::UserVolume, "volume", true,
     [](MoviePlayerObserver& o, MoviePlayer& p) { o.moviePlayerUserVolumeDidChange(p, p.userVolume()); }},
    {MoviePlayerOptions::ClipRange, kClipRangeKey, false,
     [](MoviePlayerObserver& o, MoviePlayer& p) { o.moviePlayerClipRangeDidChange(p, p.clipRange()); }},
};

} // namespace

std::unique_ptr<MoviePlayer> MoviePlayer::makeForMovie(Movie& movie)
{
    return std::unique_ptr<MoviePlayer>(new MoviePlayer(movie));
}

MoviePlayer::MoviePlayer(Movie& movie)
    : m_movie(movie), m_avplayer(movie.avplayer()), m_clipRange(movie.timeRange()), m_observedTime(kCMTimeZero)
{
    // Passing the item as the object limits the notification to the end of this movie, not that of
    // other players. The flag lets the destructor undo only what was done here.
    if (movie.playable()) {
        NC->addObserver(this, &MoviePlayer::playerItemDidPlayToEndTime,
                        std::string(AVPlayerItemDidPlayToEndTimeNotification), m_avplayer->currentItem().get());
        m_observesEnd = true;
    }
}

MoviePlayer::~MoviePlayer()
{
    if (m_observesEnd)
        NC->removeObserver(this, std::string(AVPlayerItemDidPlayToEndTimeNotification),
                           m_avplayer->currentItem().get());
    if (m_timeObserverContext)
        m_avplayer->removeTimeObserver(m_timeObserverContext);
}

std::shared_ptr<Movie> MoviePlayer::movie() const
{
    return m_movie.shared_from_this();
}

std::shared_ptr<AVPlayer> MoviePlayer::avplayer() const
{
    return m_avplayer;
}

float MoviePlayer::rate() const
{
    return m_avplayer->rate();
}

float MoviePlayer::volume() const
{
    return m_avplayer->volume();
}

CMTime MoviePlayer::duration() const
{
    // The item loads on the player's own thread; until it has, the asset knows the same length.
    const auto itemDuration = ::duration(*m_avplayer);
    // An item length that is absent or not numeric, such as indefinite, falls back to the asset's,
    // so seekToEnd() and currentProgress() need not wait for the item.
    return itemDuration && CMTIME_IS_NUMERIC(*itemDuration) ? *itemDuration : m_movie.duration();
}

bool MoviePlayer::playing() const
{
    return rate() != 0;
}

// The rate is stored even while paused but passed on only while running, so setting it does not
// start playback: 2 set during a pause leaves the player at 0, and the next play() uses 2.
void MoviePlayer::setUserRate(float rate)
{
    changeValueForKey(kUserRateKey, [&] {
        m_userRate.store(rate);
        if (m_avplayer->rate() != 0)
            m_avplayer->setRate(rate);
    });
}

float MoviePlayer::userVolume() const
{
    return m_avplayer->volume();
}

void MoviePlayer::setUserVolume(float volume)
{
    changeValueForKey(kUserVolumeKey, [&] { m_avplayer->setVolume(volume); });
}

CMTimeRange MoviePlayer::clipRange() const
{
    std::lock_guard lock(m_mutex);
    return m_clipRange;
}

void MoviePlayer::setClipRange(const CMTimeRange& range)
{
    // The lock covers just the store. The notification goes out after it, since an observer that
    // calls clipRange() takes the same non-recursive mutex.
    changeValueForKey(kClipRangeKey, [&] {
        {
            std::lock_guard lock(m_mutex);
            m_clipRange = range;
        }
        NC->postNotificationName(MovieDidChangeClipNotification, &m_movie);
    });
}

CMTime MoviePlayer::clipStart() const
{
    return clipRange().start;
}

CMTime MoviePlayer::clipEnd() const
{
    return CMTimeRangeGetEnd(clipRange());
}

CMTime MoviePlayer::clipDuration() const
{
    return clipRange().duration;
}

// A start past the end is ignored, and one equal to the end gives an empty clip. With a clip from
// 2 s to 8 s, 9 s changes nothing and 8 s leaves zero length.
void MoviePlayer::setClipStart(const CMTime& start)
{
    const CMTime end = clipEnd();
    if (start <= end)
        setClipRange(CMTimeRangeFromTimeToTime(start, end));
}

void MoviePlayer::setClipEnd(const CMTime& end)
{
    const CMTime start = clipStart();
    if (start <= end)
        setClipRange(CMTimeRangeFromTimeToTime(start, end));
}

void MoviePlayer::play()
{
    m_avplayer->setRate(userRate());
}

void MoviePlayer::pause()
{
    m_avplayer->setRate(0);
}

void MoviePlayer::playPause()
{
    if (m_avplayer->rate() == 0)
        play();
    else
        pause();
}

// The state is read before the pause, which would make it false. Pairs do not nest: a second
// temporaryPause() records false, and temporaryPlay() then does nothing.
void MoviePlayer::temporaryPause()
{
    m_wasPlaying = playing();
    pause();
}

void MoviePlayer::temporaryPlay()
{
    if (m_wasPlaying)
        play();
}

CMTime MoviePlayer::currentTime() const
{
    return m_avplayer->currentTime();
}

double MoviePlayer::currentProgress() const
{
    const CMTime length = duration();
    // Guards the division: a length that is unknown or zero reports 0. Otherwise 3 s of 12 s gives
    // 0.25.
    if (!CMTIME_IS_NUMERIC(length) || length == kCMTimeZero)
        return 0;
    // The exact ratio: the two products of values and time scales overflow 64 bits for
    // nanosecond time scales.
    return currentTime() / length;
}

// The member hides the free function of the same name, so the leading :: is needed, as in the next
// two methods.
void MoviePlayer::seekToAccurateTime(const CMTime& time)
{
    ::seekToAccurateTime(*m_avplayer, time);
}

void MoviePlayer::seekToInaccurateTime(const CMTime& time)
{
    ::seekToInaccurateTime(*m_avplayer, time);
}

void MoviePlayer::stepByCount(std::ptrdiff_t count)
{
    ::stepByCount(*m_avplayer, count);
}

void MoviePlayer::seekToPreviousFrame()
{
    stepByCount(-1);
}

void MoviePlayer::seekToNextFrame()
{
    stepByCount(1);
}

void MoviePlayer::seekToStart()
{
    seekToAccurateTime(kCMTimeZero);
}

void MoviePlayer::seekToEnd()
{
    seekToAccurateTime(duration());
}

void MoviePlayer::seekToClipStart()
{
    seekToAccurateTime(clipStart());
}

void MoviePlayer::seekToClipEnd()
{
    seekToAccurateTime(clipEnd());
}

void MoviePlayer::playerItemDidPlayToEndTime(const NSNotification&)
{
    // The platform player has already stopped: pausing again would tell the rate observers a
    // second time.
    if (m_avplayer->rate() != 0)
        pause();
    ::seekToAccurateTime(*m_avplayer, kCMTimeZero);
}

// --- Observation

void MoviePlayer::addObserver(MoviePlayerObserver* observer, MoviePlayerOptions options)
{
    if (!observer)
        return;
    KVODispatcher& kvo = *KVO;
    for (const Observation& o : kObservations) {
        if (!options.contains(o.option))
            continue;
        // The first registration installs the periodic observer that moves observedTime; without
        // it this key would have nothing to report during playback.
        if (o.option == MoviePlayerOptions::Time)
            addTimeRegistration();
        NSObject* observed = o.onPlatformPlayer ? static_cast<NSObject*>(m_avplayer.get()) : this;
        // The dispatcher keeps the callback, so it holds weak references: it keeps neither side
        // alive and does nothing once either has gone.
        NSWeak<MoviePlayer> weakPlayer(this);
        NSWeak<MoviePlayerObserver> weakObserver(observer);
        const auto tell = o.tell;
        // No call at registration, for this registration only: the shared dispatcher's setting
        // belongs to all its users.
        const bool initialCall = kvo.enableInitialCall();
        kvo.setEnableInitialCall(false);
        kvo.addObserver(observer, observed, o.key, [weakPlayer, weakObserver, tell](const NSDictionary*) {
            MoviePlayer* player = weakPlayer.get();
            MoviePlayerObserver* target = weakObserver.get();
            if (player && target)
                tell(*target, *player);
        });
        kvo.setEnableInitialCall(initialCall);
    }
}

void MoviePlayer::removeObserver(MoviePlayerObserver* observer, MoviePlayerOptions options)
{
    if (!observer)
        return;
    KVODispatcher& kvo = *KVO;
    for (const Observation& o : kObservations) {
        if (!options.contains(o.option))
            continue;
        NSObject* observed = o.onPlatformPlayer ? static_cast<NSObject*>(m_avplayer.get()) : this;
        if (o.option == MoviePlayerOptions::Time) {
            // Only a removal that matches a registration stops counting it: an unmatched one
            // must not stop the time reports of the observers still registered.
            const auto observations = kvo.observationsOf(observer);
            // Must run before the removal below, which would take the match away. Both object and
            // key are compared, because the observer may watch other things through the same
            // dispatcher.
            const bool registered = std::any_of(observations.begin(), observations.end(), [&](const auto& each) {
                return each->observable() == observed && each->keyPath() == o.key;
            });
            if (registered)
                removeTimeRegistration();
        }
        kvo.removeObserver(observer, observed, o.key);
    }
}

// Announces a change without making one, so current observers of the key are told in general, not
// just a newcomer. Registration makes no first call, so this is a way to deliver the present
// values.
void MoviePlayer::triggerObserverWithOptions(MoviePlayerOptions options)
{
    for (const Observation& o : kObservations) {
        if (!options.contains(o.option))
            continue;
        NSObject& observed = o.onPlatformPlayer ? static_cast<NSObject&>(*m_avplayer) : *this;
        observed.willChangeValueForKey(o.key);
        observed.didChangeValueForKey(o.key);
    }
}

void MoviePlayer::addTimeRegistration()
{
    ++m_timeRegistrations;
    updatePeriodicTimeObserver();
}

void MoviePlayer::removeTimeRegistration()
{
    // Stops at zero: from a count of -1, the next registration would only reach 0 and get no time
    // reports.
    m_timeRegistrations = std::max<std::ptrdiff_t>(0, m_timeRegistrations - 1);
    updatePeriodicTimeObserver();
}

// Keeps one platform observer for any number of registrations. A count going 0, 1, 2, 1, 0
// installs it at the first step and removes it at the last; the steps between change nothing.
void MoviePlayer::updatePeriodicTimeObserver()
{
    if (m_timeObserverContext && m_timeRegistrations <= 0) {
        m_avplayer->removeTimeObserver(m_timeObserverContext);
        m_timeObserverContext.reset();
    } else if (!m_timeObserverContext && m_timeRegistrations > 0) {
        NSWeak<MoviePlayer> weakPlayer(this);
        m_timeObserverContext = addTimeObserverWithFPS(*m_avplayer, 25, [weakPlayer](const CMTime& time) {
            if (MoviePlayer* player = weakPlayer.get())
                player->setObservedTime(time);
        });
    }
}

bool MoviePlayer::hasPeriodicTimeObserver() const
{
    return m_timeObserverContext != nullptr;
}

CMTime MoviePlayer::observedTime() const
{
    std::lock_guard lock(m_mutex);
    return m_observedTime;
}

void MoviePlayer::setObservedTime(const CMTime& time)
{
    // The lock ends with the block, before observers are told: they read observedTime(), which
    // takes the same mutex.
    changeValueForKey(kObservedTimeKey, [&] {
        std::lock_guard lock(m_mutex);
        m_observedTime = time;
    });
}

// --- Pictures

AVPlayerPicture MoviePlayer::currentPicture() const
{
    return m_avplayer->pictureFeed()->currentPicture();
}

std::shared_ptr<NSObject> MoviePlayer::addPictureHandler(std::function<void(const AVPlayerPicture&)> handler)
{
    return m_avplayer->pictureFeed()->addPictureHandler(std::move(handler));
}

void MoviePlayer::removePictureHandler(const std::shared_ptr<NSObject>& token)
{
    m_avplayer->pictureFeed()->removePictureHandler(token);
}

CGAffineTransform MoviePlayer::pictureTransform() const
{
    return m_movie.naturalTransform();
}

// Answers null at any nonzero rate, reverse play included.
std::shared_ptr<const AVPlayerStillPicture> MoviePlayer::pausedPictureAtTime(const CMTime& time) const
{
    if (playing())
        return nullptr;
    return m_avplayer->stillPictureAtTime(time);
}

// Times and ranges are structs, so they are boxed; rate and volume are plain numbers. Other keys
// go to NSObject.
NSObjectValue MoviePlayer::valueForKey(const std::string& key) const
{
    if (key == kObservedTimeKey)
        return NSObjectValue::box(observedTime());
    if (key == kUserRateKey)
        return NSObjectValue(userRate());
    if (key == kUserVolumeKey)
        return NSObjectValue(userVolume());
    if (key == kClipRangeKey)
        return NSObjectValue::box(clipRange());
    return NSObject::valueForKey(key);
}
