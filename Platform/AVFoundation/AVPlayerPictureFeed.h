#pragma once

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/CoreMedia/CMTime.h"
#include "Platform/Foundation/NSObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// One picture of a movie on screen: what a player layer shows.
struct AVPlayerPicture {
    CGImageRef image; // as stored in the movie (not turned); nullptr: none yet
    CMTime presentationTime = kCMTimeInvalid; // the picture's own time in the movie
    std::uint64_t serial = 0; // counts the pictures handed over, from 1
};

// The pictures a player shows, for the view that draws them (the player layer).
//
// The player's decode thread converts each picture once, when it is due, into an immutable
// CGImage; the feed hands that same image (shared, never copied again) to the main thread. When
// the main thread is busy, pictures overtaken before it got to them are skipped: handlers
// always get the newest one. The picture is the movie's stored picture; the platform's player
// layer shows it turned by the video track's preferred transform
// (AVAssetTrack::preferredTransform), which the view applies when it draws.
//
// Handlers are called on the main thread; they may be added and removed from any thread (once
// removePictureHandler returns on the main thread, the handler is not called again).
class AVPlayerPictureFeed : public std::enable_shared_from_this<AVPlayerPictureFeed> {
public:
    using Handler = std::function<void(const AVPlayerPicture&)>;

    static std::shared_ptr<AVPlayerPictureFeed> make();
    AVPlayerPictureFeed(const AVPlayerPictureFeed&) = delete;
    AVPlayerPictureFeed& operator=(const AVPlayerPictureFeed&) = delete;

    // The newest picture delivered to the main thread (its image is nullptr before the first).
    AVPlayerPicture currentPicture() const;

    // Calls `handler` on the main thread with every new picture until the registration is
    // removed. Answers the registration's token.
    std::shared_ptr<NSObject> addPictureHandler(Handler handler);
    void removePictureHandler(const std::shared_ptr<NSObject>& token);

    // The player's side: a new picture is due now. Any thread; returns at once.
    void publish(CGImageRef image, const CMTime& presentationTime);

private:
    AVPlayerPictureFeed() = default;
    class Registration;
    void deliver(); // main thread

    mutable std::mutex m_mutex;
    AVPlayerPicture m_current;
    AVPlayerPicture m_pending;
    bool m_deliveryScheduled = false;
    std::uint64_t m_serial = 0;
    std::vector<std::shared_ptr<Registration>> m_registrations;
};

using AVPlayerPictureFeedRef = std::shared_ptr<AVPlayerPictureFeed>;
