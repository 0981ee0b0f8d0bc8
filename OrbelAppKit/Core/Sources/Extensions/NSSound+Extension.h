/*
 * Keeps the sounds in one list macro that is expanded twice: here into the declarations of the
 * static getters of NSSounds, and in the source file into their bodies. Each row pairs a getter's
 * name with the string handed to NSSound::soundNamed, so adding or removing a row changes both
 * expansions and they cannot drift apart.
 */
#pragma once

#include "Platform/AppKit/NSSound.h"

// The system's alert sounds under short names: each call makes the sound anew and the library
// keeps nothing. The second column is the sound's name.
#define ORBEL_NAMED_SOUNDS(X)                                                                                          \
    X(basso, "Basso")                                                                                                  \
    X(blow, "Blow")                                                                                                    \
    X(bottle, "Bottle")                                                                                                \
    X(frog, "Frog")                                                                                                    \
    X(funk, "Funk")                                                                                                    \
    X(glass, "Glass")                                                                                                  \
    X(hero, "Hero")                                                                                                    \
    X(morse, "Morse")                                                                                                  \
    X(ping, "Ping")                                                                                                    \
    X(pop, "Pop")                                                                                                      \
    X(purr, "Purr")                                                                                                    \
    X(sosumi, "Sosumi")                                                                                                \
    X(submarine, "Submarine")                                                                                          \
    X(tink, "Tink")

struct NSSounds {
// Uses only the first column: the row for basso declares a static basso() and drops its string,
// which matters only to the definitions. This helper is undefined right after use, while
// ORBEL_NAMED_SOUNDS stays defined because the source file expands it again.
#define ORBEL_DECLARE_NAMED_SOUND(property, name) static std::shared_ptr<NSSound> property();
    ORBEL_NAMED_SOUNDS(ORBEL_DECLARE_NAMED_SOUND)
#undef ORBEL_DECLARE_NAMED_SOUND
};
