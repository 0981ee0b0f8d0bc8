#pragma once

#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreMedia/CMTime.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSNumber.h"
#include "Platform/Foundation/NSObject.h"
#include "Platform/Foundation/NSURL.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

class AVPlayer;

enum class AVPlayerItemStatus : NSInteger { Unknown = 0, ReadyToPlay = 1, Failed = 2 };

// Posted once each time forward playback reaches the end of an item, on the main thread, with
// the item as object, after the player's rate has become 0.
inline constexpr const char AVPlayerItemDidPlayToEndTimeNotification[] = "AVPlayerItemDidPlayToEndTimeNotification";

// What a player plays: one asset, with its playback state. An item is loaded once a player is
// made with it (on the player's decode thread, never on the caller's): its status then becomes
// ReadyToPlay, or Failed with an error for a file that cannot be played. Observable keys, told
// on the main thread: "status", "duration".
class AVPlayerItem : public NSObject, public std::enable_shared_from_this<AVPlayerItem> {
public:
    static std::shared_ptr<AVPlayerItem> playerItemWithAsset(AVAssetRef asset);
    static std::shared_ptr<AVPlayerItem> playerItemWithURL(const NSURL& url);

    const AVAssetRef& asset() const { return m_asset; }

    AVPlayerItemStatus status() const;
    // Why the item failed; nothing unless the status is Failed.
    std::optional<NSError> error() const;
    // The asset's duration once ready; kCMTimeIndefinite before.
    CMTime duration() const;
    // The stored picture's size once ready (zero for sound only, or before).
    CGSize presentationSize() const;
    // The playback time of the player that plays the item (zero without one).
    CMTime currentTime() const;

    // Moves `count` frames on (back when negative) from the picture on screen; returns at once
    // and the player shows the frame when it has it. The step keeps the player's rate. Nothing
    // happens for an item without pictures or without a player.
    void stepByCount(NSInteger count);

    NSObjectValue valueForKey(const std::string& key) const override;

private:
    friend class AVPlayer;
    explicit AVPlayerItem(AVAssetRef asset);

    // Called by the player on the main thread.
    void becomeReady(const CMTime& duration, CGSize presentationSize);
    void becomeFailed(const NSError& error);

    mutable std::mutex m_mutex;
    AVAssetRef m_asset;
    AVPlayerItemStatus m_status = AVPlayerItemStatus::Unknown;
    std::optional<NSError> m_error;
    CMTime m_duration = kCMTimeIndefinite;
    CGSize m_presentationSize = CGSizeZero;
    std::weak_ptr<AVPlayer> m_player; // the one player made with it
    bool m_attached = false;
};

using AVPlayerItemRef = std::shared_ptr<AVPlayerItem>;
