/*
 * Small controls over a player: duration, play and pause, seeks, frame steps and periodic
 * callbacks. The frame functions go through stepByCount and act on the current item; the rest act
 * on the player itself.
 */
#include "OrbelGraphics/Media/AVPlayer+Media.h"

#include "OrbelGraphics/Media/CMTime+Media.h"

std::optional<CMTime> duration(const AVPlayer& player)
{
    const auto item = player.currentItem();
    if (!item)
        return std::nullopt;
    return item->duration();
}

// Reverse playback, with a negative rate, counts as playing too.
bool isPlaying(const AVPlayer& player)
{
    return player.rate() != 0;
}

// Tests the rate as isPlaying does, so the two agree on which state is toggled.
void playPause(AVPlayer& player)
{
    if (player.rate() == 0)
        player.play();
    else
        player.pause();
}

void seekToAccurateTime(AVPlayer& player, const CMTime& time)
{
    player.seekToTime(time, kCMTimeZero, kCMTimeZero);
}

void seekToInaccurateTime(AVPlayer& player, const CMTime& time)
{
    player.seekToTime(time, kCMTimePositiveInfinity, kCMTimePositiveInfinity);
}

void stepByCount(AVPlayer& player, std::ptrdiff_t count)
{
    // The item is held in a local, so the one tested is the one that steps.
    if (const auto item = player.currentItem())
        item->stepByCount(static_cast<NSInteger>(count));
}

void seekToPreviousFrame(AVPlayer& player)
{
    stepByCount(player, -1);
}

void seekToNextFrame(AVPlayer& player)
{
    stepByCount(player, 1);
}

std::shared_ptr<AVPeriodicTimeObserver> addTimeObserverWithFPS(AVPlayer& player, std::ptrdiff_t fps,
                                                               std::function<void(const CMTime&)> block)
{
    // The machine-word form never narrows a rate beyond 32 bits: it gives the invalid time,
    // which the player refuses.
    return player.addPeriodicTimeObserverForInterval(makeTime(std::int64_t{1}, fps), nullptr, std::move(block));
}

std::shared_ptr<AVPeriodicTimeObserver> addTimeObserverUsingBlock(AVPlayer& player,
                                                                  std::function<void(const CMTime&)> block)
{
    // A rate of 25 gives the interval 1/25 s, one call every 0.04 s of movie time.
    return addTimeObserverWithFPS(player, 25, std::move(block));
}
