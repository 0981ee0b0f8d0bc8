#pragma once

#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayerObserver.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayerOptions.h"
#include "Platform/AVFoundation/AVPlayerPictureFeed.h"
#include "Platform/AVFoundation/AVPlayerStillPicture.h"
#include "Platform/CoreGraphics/CGAffineTransform.h"
#include "Platform/CoreMedia/CMTime.h"
#include "Platform/CoreMedia/CMTimeRange.h"
#include "Platform/Foundation/NSObject.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

class AVPeriodicTimeObserver;
class AVPlayer;
class Movie;
struct NSNotification;

// Drives the playback of one movie: the user's rate (used by play), the volume, the clip (a
// part of the movie marked by a start and an end), exact and quick seeks, frame steps, a
// temporary pause for the time of a drag, and the end of the movie (pause and back to zero).
// Playback itself lives in the movie's platform player.
//
// Each movie has one (Movie::player), which shares the movie's ownership. Meant for the main
// thread; the clip range may be read from any thread (tasks export it).
//
// Observable keys: "observedTime", "userRate", "userVolume", "clipRange" (and, on the platform
// player, "rate" and "volume"). Observers register through addObserver; see MoviePlayerObserver.
class MoviePlayer : public NSObject {
public:
    ~MoviePlayer() override;
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    std::shared_ptr<Movie> movie() const;
    std::shared_ptr<AVPlayer> avplayer() const;

    float rate() const;
    float volume() const;
    // The duration of the platform player's item, once it has loaded; the asset's before that.
    CMTime duration() const;
    bool playing() const;

    // Used by play(); while playing, a new user rate applies at once.
    float userRate() const { return m_userRate.load(); }
    void setUserRate(float rate);
    float userVolume() const;
    void setUserVolume(float volume);

    // Every assignment posts MovieDidChangeClipNotification and tells the clip observers, also
    // when the value is unchanged.
    CMTimeRange clipRange() const;
    void setClipRange(const CMTimeRange& range);
    CMTime clipStart() const;
    CMTime clipEnd() const;
    CMTime clipDuration() const;
    // A start after the clip's end, or an end before its start, is ignored.
    void setClipStart(const CMTime& start);
    void setClipEnd(const CMTime& end);

    void play();
    void pause();
    void playPause();
    // Remembers whether the player was playing, then pauses; temporaryPlay plays again only
    // when it was.
    void temporaryPause();
    void temporaryPlay();

    CMTime currentTime() const;
    // The current time as a fraction of the duration (0 while the duration is not a number).
    double currentProgress() const;

    // These return at once; the platform player carries them out. They never change the rate.
    void seekToAccurateTime(const CMTime& time);
    void seekToInaccurateTime(const CMTime& time);
    void stepByCount(std::ptrdiff_t count);
    void seekToPreviousFrame();
    void seekToNextFrame();
    void seekToStart();
    void seekToEnd();
    void seekToClipStart();
    void seekToClipEnd();

    // Registers the observer for each option, without telling it the current values.
    void addObserver(MoviePlayerObserver* observer, MoviePlayerOptions options);
    // Undoes the registrations; removing what was never added changes nothing.
    void removeObserver(MoviePlayerObserver* observer, MoviePlayerOptions options);
    // Tells every observer of each option its current value, without changing anything.
    void triggerObserverWithOptions(MoviePlayerOptions options);

    // The pictures on screen, for the movie view: the newest one, and handlers called on the
    // main thread with each new one. Pictures come as stored; pictureTransform turns them
    // upright (the file's display transform), before the user's edition.
    AVPlayerPicture currentPicture() const;
    std::shared_ptr<NSObject> addPictureHandler(std::function<void(const AVPlayerPicture&)> handler);
    void removePictureHandler(const std::shared_ptr<NSObject>& token);
    CGAffineTransform pictureTransform() const;
    // The picture on screen while the player is paused on the frame shown at `time`, for grabbing
    // it without decoding it again; nullptr while playing or seeking, or for another time.
    std::shared_ptr<const AVPlayerStillPicture> pausedPictureAtTime(const CMTime& time) const;

    // Whether the 25-a-second time reports run (while Time observers are registered): for tests.
    bool hasPeriodicTimeObserver() const;
    // The time last reported by the periodic time observer.
    CMTime observedTime() const;

    NSObjectValue valueForKey(const std::string& key) const override;
    std::string className() const override { return "MoviePlayer"; }

private:
    friend class Movie;
    static std::unique_ptr<MoviePlayer> makeForMovie(Movie& movie);
    explicit MoviePlayer(Movie& movie);

    void playerItemDidPlayToEndTime(const NSNotification& notification);
    void setObservedTime(const CMTime& time);
    void addTimeRegistration();
    void removeTimeRegistration();
    void updatePeriodicTimeObserver();

    Movie& m_movie; // owns this player
    std::shared_ptr<AVPlayer> m_avplayer;
    bool m_observesEnd = false;
    std::atomic<float> m_userRate{1.0f};
    bool m_wasPlaying = false;

    mutable std::mutex m_mutex; // the clip range and the observed time
    CMTimeRange m_clipRange;
    CMTime m_observedTime;

    std::shared_ptr<AVPeriodicTimeObserver> m_timeObserverContext;
    std::ptrdiff_t m_timeRegistrations = 0;
};
