#pragma once

#include "Platform/AVFoundation/AVPlayer.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

// What the graphics library adds to the platform's player: its item's duration, play and pause
// as one toggle, exact and quick seeks, frame steps and a periodic time observer given as a
// number of calls per second. The seeks and steps return at once; the player carries them out.

// The current item's duration; nothing without a current item.
std::optional<CMTime> duration(const AVPlayer& player);

// The rate is not 0 (a rate that is not a number counts as playing).
bool isPlaying(const AVPlayer& player);

// Plays when the rate is 0, pauses otherwise.
void playPause(AVPlayer& player);

// Seeks to the frame shown at `time` (zero tolerance before and after).
void seekToAccurateTime(AVPlayer& player, const CMTime& time);
// Seeks wherever near `time` the player gets fastest (infinite tolerance before and after).
void seekToInaccurateTime(AVPlayer& player, const CMTime& time);

// The current item's own frame step by `count` (back when negative); nothing without an item.
void stepByCount(AVPlayer& player, std::ptrdiff_t count);
void seekToPreviousFrame(AVPlayer& player);
void seekToNextFrame(AVPlayer& player);

// A periodic time observer called `fps` times per second of movie time on the main queue (an
// interval of 1/fps s: value 1, time scale fps), with the player's current time. Answers the
// observer, which the player's removeTimeObserver takes back; nothing when fps is not a positive
// number within the signed 32-bit range (no valid interval).
std::shared_ptr<AVPeriodicTimeObserver> addTimeObserverWithFPS(AVPlayer& player, std::ptrdiff_t fps,
                                                               std::function<void(const CMTime&)> block);
// The same at 25 calls per second.
std::shared_ptr<AVPeriodicTimeObserver> addTimeObserverUsingBlock(AVPlayer& player,
                                                                  std::function<void(const CMTime&)> block);
