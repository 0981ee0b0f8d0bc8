#pragma once

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/Foundation/NSObjCRuntime.h"

#include <cstdint>
#include <optional>
#include <string>

class NSView;
class NSWindow;
class NSTrackingArea;

enum class NSEventType : NSUInteger {
    LeftMouseDown = 1,
    LeftMouseUp = 2,
    RightMouseDown = 3,
    RightMouseUp = 4,
    MouseMoved = 5,
    LeftMouseDragged = 6,
    RightMouseDragged = 7,
    MouseEntered = 8,
    MouseExited = 9,
    KeyDown = 10,
    KeyUp = 11,
    FlagsChanged = 12,
    ScrollWheel = 22,
    OtherMouseDown = 25,
    OtherMouseUp = 26,
    OtherMouseDragged = 27,
};

// The modifier keys an event carries, as the platform's bits. The Command key of the platform
// is the Control key of a PC keyboard, and its Control key is the Meta (Super) key. The low 16
// bits are device-dependent and never set by this layer.
struct NSEventModifierFlags {
    std::uint64_t rawValue = 0;

    constexpr bool contains(NSEventModifierFlags flags) const { return (rawValue & flags.rawValue) == flags.rawValue; }
    constexpr bool isEmpty() const { return rawValue == 0; }
    friend constexpr NSEventModifierFlags operator|(NSEventModifierFlags a, NSEventModifierFlags b)
    {
        return {a.rawValue | b.rawValue};
    }
    friend constexpr NSEventModifierFlags operator&(NSEventModifierFlags a, NSEventModifierFlags b)
    {
        return {a.rawValue & b.rawValue};
    }
    friend constexpr bool operator==(NSEventModifierFlags a, NSEventModifierFlags b) = default;
};

inline constexpr NSEventModifierFlags NSEventModifierFlagCapsLock{1ull << 16};
inline constexpr NSEventModifierFlags NSEventModifierFlagShift{1ull << 17};
inline constexpr NSEventModifierFlags NSEventModifierFlagControl{1ull << 18};
inline constexpr NSEventModifierFlags NSEventModifierFlagOption{1ull << 19};
inline constexpr NSEventModifierFlags NSEventModifierFlagCommand{1ull << 20};
inline constexpr NSEventModifierFlags NSEventModifierFlagNumericPad{1ull << 21};
inline constexpr NSEventModifierFlags NSEventModifierFlagFunction{1ull << 23};
inline constexpr NSEventModifierFlags NSEventModifierFlagDeviceIndependentFlagsMask{0xffff0000ull};

// The platform's virtual key codes that this layer produces. Named keys come from the key
// pressed; letters and digits from the character the keyboard layout produces (so that
// Command-A selects all on every layout), with the code the ANSI keyboard has for that
// character. Keys without a code here answer NSEventKeyCodeUnknown.
namespace NSEventVirtualKey {
inline constexpr std::uint16_t A = 0, S = 1, D = 2, F = 3, H = 4, G = 5, Z = 6, X = 7, C = 8, V = 9, B = 11, Q = 12,
                               W = 13, E = 14, R = 15, Y = 16, T = 17, O = 31, U = 32, I = 34, P = 35, L = 37, J = 38,
                               K = 40, N = 45, M = 46;
inline constexpr std::uint16_t Digit1 = 18, Digit2 = 19, Digit3 = 20, Digit4 = 21, Digit6 = 22, Digit5 = 23,
                               Digit9 = 25, Digit7 = 26, Digit8 = 28, Digit0 = 29;
inline constexpr std::uint16_t Return = 36, Tab = 48, Space = 49, Delete = 51, Escape = 53, KeypadEnter = 76,
                               Home = 115, PageUp = 116, ForwardDelete = 117, End = 119, PageDown = 121,
                               LeftArrow = 123, RightArrow = 124, DownArrow = 125, UpArrow = 126;
inline constexpr std::uint16_t Unknown = 0xffff;
} // namespace NSEventVirtualKey

// One input event: a mouse press, drag, release, move, entry or exit, a key, or a scroll.
// Locations are in the window's coordinates: points, y up, from the lower-left corner of the
// window's content area (toolbar included).
class NSEvent {
public:
    NSEvent() = default;

    // The platform's mouse-event factory. The window is found by its number; the graphics
    // context, event number and pressure of the platform are not kept. Nothing for a type that
    // is not a mouse event.
    static std::optional<NSEvent> mouseEventWithType(NSEventType type, CGPoint location, NSEventModifierFlags flags,
                                                     double timestamp, NSInteger windowNumber, NSInteger clickCount);
    // The platform's key-event factory (no context, no event number).
    static std::optional<NSEvent> keyEventWithType(NSEventType type, CGPoint location, NSEventModifierFlags flags,
                                                   double timestamp, NSInteger windowNumber,
                                                   const std::string& characters,
                                                   const std::string& charactersIgnoringModifiers, bool isARepeat,
                                                   std::uint16_t keyCode);
    static NSEvent scrollEvent(CGPoint location, NSEventModifierFlags flags, NSInteger windowNumber, CGFloat deltaX,
                               CGFloat deltaY, bool precise);
    // An entry or exit event for a tracking area.
    static NSEvent trackingEvent(NSEventType type, CGPoint location, NSEventModifierFlags flags, NSInteger windowNumber,
                                 NSTrackingArea* area);

    // The modifier keys held down now (from the last input event Qt saw).
    static NSEventModifierFlags currentModifierFlags();

    NSEventType type() const { return m_type; }
    NSEventModifierFlags modifierFlags() const { return m_flags; }
    double timestamp() const { return m_timestamp; }
    // The window the event belongs to; nullptr once it has gone or for none.
    NSWindow* window() const;
    NSInteger windowNumber() const { return m_windowNumber; }
    CGPoint locationInWindow() const { return m_location; }
    // The location in a view's coordinates (the view must be in the event's window).
    CGPoint locationInView(const NSView* view) const;

    // Mouse events: 1 for a single click, 2 for a double click...; 0 for synthetic events.
    NSInteger clickCount() const { return m_clickCount; }
    // 0 left, 1 right, 2 middle.
    NSInteger buttonNumber() const { return m_buttonNumber; }

    // Key events.
    std::uint16_t keyCode() const { return m_keyCode; }
    const std::string& characters() const { return m_characters; }
    const std::string& charactersIgnoringModifiers() const { return m_charactersIgnoringModifiers; }
    bool isARepeat() const { return m_isARepeat; }

    // Scroll events: points (precise) or lines, positive up and left as the platform has it.
    CGFloat scrollingDeltaX() const { return m_deltaX; }
    CGFloat scrollingDeltaY() const { return m_deltaY; }
    CGFloat deltaX() const { return m_deltaX; }
    CGFloat deltaY() const { return m_deltaY; }
    bool hasPreciseScrollingDeltas() const { return m_precise; }

    // Entry and exit events: the tracking area crossed.
    NSTrackingArea* trackingArea() const { return m_trackingArea; }

    // Used by the view and window bases when they turn Qt's events into ours.
    void setClickCount(NSInteger count) { m_clickCount = count; }
    void setButtonNumber(NSInteger button) { m_buttonNumber = button; }

private:
    NSEvent(NSEventType type, CGPoint location, NSEventModifierFlags flags, double timestamp, NSInteger windowNumber)
        : m_type(type), m_flags(flags), m_timestamp(timestamp), m_windowNumber(windowNumber), m_location(location)
    {
    }

    NSEventType m_type = NSEventType::MouseMoved;
    NSEventModifierFlags m_flags;
    double m_timestamp = 0;
    NSInteger m_windowNumber = 0;
    CGPoint m_location;
    NSInteger m_clickCount = 0;
    NSInteger m_buttonNumber = 0;
    std::uint16_t m_keyCode = NSEventVirtualKey::Unknown;
    std::string m_characters;
    std::string m_charactersIgnoringModifiers;
    bool m_isARepeat = false;
    CGFloat m_deltaX = 0;
    CGFloat m_deltaY = 0;
    bool m_precise = false;
    NSTrackingArea* m_trackingArea = nullptr;
};
