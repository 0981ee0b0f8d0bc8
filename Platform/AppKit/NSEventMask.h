/*
 * Represents a set of event types as one 64-bit value: masks combine with |, and NSEventMaskAny
 * has all 64 bits set, so it also matches types that have no constant here.
 */
#pragma once

#include <cstdint>

// Sets of event types, one bit per type (1 << type).
using NSEventMask = std::uint64_t;
inline constexpr NSEventMask NSEventMaskLeftMouseDown = 1ull << 1;
inline constexpr NSEventMask NSEventMaskLeftMouseUp = 1ull << 2;
inline constexpr NSEventMask NSEventMaskRightMouseDown = 1ull << 3;
inline constexpr NSEventMask NSEventMaskRightMouseUp = 1ull << 4;
inline constexpr NSEventMask NSEventMaskLeftMouseDragged = 1ull << 6;
inline constexpr NSEventMask NSEventMaskKeyDown = 1ull << 10;
inline constexpr NSEventMask NSEventMaskPeriodic = 1ull << 16;
inline constexpr NSEventMask NSEventMaskAny = ~0ull;
