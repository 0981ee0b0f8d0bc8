#pragma once

#include "Platform/Foundation/NSObjCRuntime.h"

// Which values of a movie player an observer is told about (a set of flags). Every operation on
// a set handles its members in the order of their raw values: time, rate, user rate, user
// volume, clip range.
struct MoviePlayerOptions {
    NSUInteger rawValue = 0;

    static const MoviePlayerOptions None;
    static const MoviePlayerOptions Time; // the playback time, 25 times a second
    static const MoviePlayerOptions Rate; // the platform player's rate
    static const MoviePlayerOptions UserRate; // the rate chosen by the user
    static const MoviePlayerOptions UserVolume; // the volume
    static const MoviePlayerOptions ClipRange; // the clip

    constexpr bool contains(MoviePlayerOptions other) const { return (rawValue & other.rawValue) == other.rawValue; }
    constexpr bool isEmpty() const { return rawValue == 0; }
    friend constexpr MoviePlayerOptions operator|(MoviePlayerOptions a, MoviePlayerOptions b)
    {
        return {a.rawValue | b.rawValue};
    }
    friend constexpr MoviePlayerOptions operator&(MoviePlayerOptions a, MoviePlayerOptions b)
    {
        return {a.rawValue & b.rawValue};
    }
    friend constexpr bool operator==(MoviePlayerOptions, MoviePlayerOptions) = default;
};

inline constexpr MoviePlayerOptions MoviePlayerOptions::None{0};
inline constexpr MoviePlayerOptions MoviePlayerOptions::Time{1};
inline constexpr MoviePlayerOptions MoviePlayerOptions::Rate{2};
inline constexpr MoviePlayerOptions MoviePlayerOptions::UserRate{4};
inline constexpr MoviePlayerOptions MoviePlayerOptions::UserVolume{8};
inline constexpr MoviePlayerOptions MoviePlayerOptions::ClipRange{16};
