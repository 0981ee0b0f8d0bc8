/*
 * Keeps an item's loading state behind a mutex, so that a status, error, duration or size read on
 * one thread can't tear while another changes it. The player moves the item out of Unknown through
 * becomeReady or becomeFailed, which announce the change to key observers. Time and steps are not
 * kept here: both are passed on to the player, which the item holds weakly, so the item doesn't
 * keep its player alive.
 */
#include "Platform/AVFoundation/AVPlayerItem.h"

#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/Foundation/NSObjectValue.h"

AVPlayerItem::AVPlayerItem(AVAssetRef asset) : m_asset(std::move(asset)) {}

std::shared_ptr<AVPlayerItem> AVPlayerItem::playerItemWithAsset(AVAssetRef asset)
{
    return std::shared_ptr<AVPlayerItem>(new AVPlayerItem(std::move(asset)));
}

std::shared_ptr<AVPlayerItem> AVPlayerItem::playerItemWithURL(const NSURL& url)
{
    return playerItemWithAsset(AVURLAsset::URLAssetWithURL(url));
}

AVPlayerItemStatus AVPlayerItem::status() const
{
    std::lock_guard lock(m_mutex);
    return m_status;
}

std::optional<NSError> AVPlayerItem::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

CMTime AVPlayerItem::duration() const
{
    std::lock_guard lock(m_mutex);
    return m_duration;
}

CGSize AVPlayerItem::presentationSize() const
{
    std::lock_guard lock(m_mutex);
    return m_presentationSize;
}

CMTime AVPlayerItem::currentTime() const
{
    std::shared_ptr<AVPlayer> player;
    {
        // The lock covers just the copy of the pointer: the player's currentTime may wait for the
        // decode thread to finish steps, and the item's other readers would wait with it.
        std::lock_guard lock(m_mutex);
        player = m_player.lock();
    }
    return player ? player->currentTime() : kCMTimeZero;
}

void AVPlayerItem::stepByCount(NSInteger count)
{
    std::shared_ptr<AVPlayer> player;
    {
        std::lock_guard lock(m_mutex);
        player = m_player.lock();
    }
    if (player)
        player->stepByCount(count);
}

NSObjectValue AVPlayerItem::valueForKey(const std::string& key) const
{
    if (key == "status")
        return NSNumber(static_cast<NSInteger>(status()));
    if (key == "duration")
        return NSObjectValue::box(duration());
    return NSObject::valueForKey(key);
}

void AVPlayerItem::becomeReady(const CMTime& duration, CGSize presentationSize)
{
    // Duration and size are stored before the status changes, so an observer told of ReadyToPlay
    // finds both. The lock is taken inside each block because the mutex is not recursive: an
    // observer that calls a getter while being told would otherwise deadlock.
    changeValueForKey("duration", [&] {
        std::lock_guard lock(m_mutex);
        m_duration = duration;
        m_presentationSize = presentationSize;
    });
    changeValueForKey("status", [&] {
        std::lock_guard lock(m_mutex);
        m_status = AVPlayerItemStatus::ReadyToPlay;
    });
}

void AVPlayerItem::becomeFailed(const NSError& error)
{
    changeValueForKey("status", [&] {
        std::lock_guard lock(m_mutex);
        m_error = error;
        m_status = AVPlayerItemStatus::Failed;
    });
}
