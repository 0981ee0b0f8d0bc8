/*
 * Builds input events and translates Qt's key, modifier and press data into the platform's terms.
 * The mouse and key factories check the type and answer nothing on a mismatch; the scroll and
 * tracking ones take their input as given. keyEvent settles the characters of a Qt key event, has
 * modifierFlags and keyCode translate the rest, and goes through the key factory. Click counting
 * remembers the previous press in static variables, so a press must be reported to it once and in
 * order.
 */
#include "Platform/AppKit/NSEvent.h"

#include "Platform/AppKit/NSEvent+Qt.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QStyleHints>

#include <cmath>

namespace {

bool isMouseType(NSEventType type)
{
    switch (type) {
    case NSEventType::LeftMouseDown:
    case NSEventType::LeftMouseUp:
    case NSEventType::RightMouseDown:
    case NSEventType::RightMouseUp:
    case NSEventType::MouseMoved:
    case NSEventType::LeftMouseDragged:
    case NSEventType::RightMouseDragged:
    case NSEventType::MouseEntered:
    case NSEventType::MouseExited:
    case NSEventType::OtherMouseDown:
    case NSEventType::OtherMouseUp:
    case NSEventType::OtherMouseDragged: return true;
    default: return false;
    }
}

// Moves, entries and exits answer 0, the same as the left button. The Other types answer 2;
// setButtonNumber can replace it afterwards.
NSInteger buttonOf(NSEventType type)
{
    switch (type) {
    case NSEventType::RightMouseDown:
    case NSEventType::RightMouseUp:
    case NSEventType::RightMouseDragged: return 1;
    case NSEventType::OtherMouseDown:
    case NSEventType::OtherMouseUp:
    case NSEventType::OtherMouseDragged: return 2;
    default: return 0;
    }
}

} // namespace

std::optional<NSEvent> NSEvent::mouseEventWithType(NSEventType type, CGPoint location, NSEventModifierFlags flags,
                                                   double timestamp, NSInteger windowNumber, NSInteger clickCount)
{
    if (!isMouseType(type))
        return std::nullopt;
    NSEvent event(type, location, flags, timestamp, windowNumber);
    event.m_clickCount = clickCount;
    event.m_buttonNumber = buttonOf(type);
    return event;
}

std::optional<NSEvent> NSEvent::keyEventWithType(NSEventType type, CGPoint location, NSEventModifierFlags flags,
                                                 double timestamp, NSInteger windowNumber,
                                                 const std::string& characters,
                                                 const std::string& charactersIgnoringModifiers, bool isARepeat,
                                                 std::uint16_t keyCode)
{
    if (type != NSEventType::KeyDown && type != NSEventType::KeyUp && type != NSEventType::FlagsChanged)
        return std::nullopt;
    NSEvent event(type, location, flags, timestamp, windowNumber);
    event.m_characters = characters;
    event.m_charactersIgnoringModifiers = charactersIgnoringModifiers;
    event.m_isARepeat = isARepeat;
    event.m_keyCode = keyCode;
    return event;
}

NSEvent NSEvent::scrollEvent(CGPoint location, NSEventModifierFlags flags, NSInteger windowNumber, CGFloat deltaX,
                             CGFloat deltaY, bool precise)
{
    NSEvent event(NSEventType::ScrollWheel, location, flags, 0, windowNumber);
    event.m_deltaX = deltaX;
    event.m_deltaY = deltaY;
    event.m_precise = precise;
    return event;
}

// The type is not checked here, so pass MouseEntered or MouseExited. The area is stored as a plain
// pointer, without ownership, and the timestamp is 0.
NSEvent NSEvent::trackingEvent(NSEventType type, CGPoint location, NSEventModifierFlags flags, NSInteger windowNumber,
                               NSTrackingArea* area)
{
    NSEvent event(type, location, flags, 0, windowNumber);
    event.m_trackingArea = area;
    return event;
}

// Asks the window system for the present state of the keys, which may be newer than the last event
// Qt delivered.
NSEventModifierFlags NSEvent::currentModifierFlags()
{
    return NSEventQt::modifierFlags(QGuiApplication::queryKeyboardModifiers());
}

// Looks the number up at each call, so the event holds no window pointer that could outlive its
// window.
NSWindow* NSEvent::window() const
{
    return NSWindow::windowWithNumber(m_windowNumber);
}

CGPoint NSEvent::locationInView(const NSView* view) const
{
    return view ? view->convertPointFromView(m_location, nullptr) : m_location;
}

// --- Qt

namespace NSEventQt {

// The tests are independent, so combinations add up: Control with Shift gives bits 20 and 17,
// 0x120000. Caps Lock and Function are not set here.
NSEventModifierFlags modifierFlags(Qt::KeyboardModifiers modifiers)
{
    NSEventModifierFlags flags;
    if (modifiers & Qt::ShiftModifier)
        flags = flags | NSEventModifierFlagShift;
    if (modifiers & Qt::ControlModifier)
        flags = flags | NSEventModifierFlagCommand;
    if (modifiers & Qt::MetaModifier)
        flags = flags | NSEventModifierFlagControl;
    if (modifiers & Qt::AltModifier)
        flags = flags | NSEventModifierFlagOption;
    if (modifiers & Qt::KeypadModifier)
        flags = flags | NSEventModifierFlagNumericPad;
    return flags;
}

namespace {

// The codes do not follow the alphabet (A is 0, B is 11), hence a table in alphabetical order. The
// letter must be 'a' to 'z', as characterCode ensures; the index is not checked here.
std::uint16_t letterCode(char letter)
{
    using namespace NSEventVirtualKey;
    static constexpr std::uint16_t codes[26] = {A, B, C, D, E, F, G, H, I, J, K, L, M,
                                                N, O, P, Q, R, S, T, U, V, W, X, Y, Z};
    return codes[letter - 'a'];
}

std::uint16_t digitCode(char digit)
{
    using namespace NSEventVirtualKey;
    static constexpr std::uint16_t codes[10] = {Digit0, Digit1, Digit2, Digit3, Digit4,
                                                Digit5, Digit6, Digit7, Digit8, Digit9};
    return codes[digit - '0'];
}

std::uint16_t characterCode(char32_t c)
{
    if (c >= 'A' && c <= 'Z')
        c = c - 'A' + 'a';
    if (c >= 'a' && c <= 'z')
        return letterCode(static_cast<char>(c));
    if (c >= '0' && c <= '9')
        return digitCode(static_cast<char>(c));
    return NSEventVirtualKey::Unknown;
}

} // namespace

std::uint16_t keyCode(int qtKey, const QString& text, bool keypad)
{
    using namespace NSEventVirtualKey;
    // Named keys are matched before the keypad test, so arrows or Home on the keypad get the same
    // codes as the main ones; of the named keys only Enter differs there.
    switch (qtKey) {
    case Qt::Key_Space: return Space;
    case Qt::Key_Escape: return Escape;
    case Qt::Key_Left: return LeftArrow;
    case Qt::Key_Right: return RightArrow;
    case Qt::Key_Down: return DownArrow;
    case Qt::Key_Up: return UpArrow;
    case Qt::Key_Return: return Return;
    case Qt::Key_Enter: return keypad ? KeypadEnter : Return;
    case Qt::Key_Backspace: return Delete;
    case Qt::Key_Delete: return ForwardDelete;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return Tab;
    case Qt::Key_Home: return Home;
    case Qt::Key_End: return End;
    case Qt::Key_PageUp: return PageUp;
    case Qt::Key_PageDown: return PageDown;
    default: break;
    }
    // Keypad digits are other keys than the top row's.
    if (keypad)
        return Unknown;
    // The produced character decides, so that a letter is the same on every layout; control
    // characters (Control-letter on some platforms) and empty texts fall back to Qt's key.
    if (text.size() == 1 && text.at(0).unicode() >= 0x20) {
        std::uint16_t code = characterCode(text.at(0).unicode());
        if (code != Unknown)
            return code;
    }
    // Qt's values for these keys equal the ASCII codes of the letters and digits, so the key can
    // be passed on as a character.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return characterCode(static_cast<char32_t>(qtKey));
    return Unknown;
}

// The type must be KeyDown, KeyUp or FlagsChanged: the factory answers nothing for others, and its
// result is dereferenced here.
NSEvent keyEvent(const QKeyEvent& event, NSEventType type, NSInteger windowNumber)
{
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    QString text = event.text();
    // The characters ignoring modifiers: the key's own character, lower-case unless Shift.
    QString ignoring = text;
    // Control-A can arrive as "\x01" with key A: the characters stay "\x01" while the unmodified
    // ones become "a", or "A" with Shift. With an empty text both become "a".
    if (text.isEmpty() || text.at(0).unicode() < 0x20) {
        int key = event.key();
        if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) {
            ignoring = QString(QChar(key));
            if (!(event.modifiers() & Qt::ShiftModifier))
                ignoring = ignoring.toLower();
        }
    }
    if (text.isEmpty())
        text = ignoring;
    // Qt's timestamp is in milliseconds and the event's in seconds: 1500 becomes 1.5.
    return *NSEvent::keyEventWithType(type, {}, modifierFlags(event.modifiers()), event.timestamp() / 1000.0,
                                      windowNumber, text.toStdString(), ignoring.toStdString(), event.isAutoRepeat(),
                                      keyCode(event.key(), event.text(), keypad));
}

// A press is compared with the one before it, not with the first of the series: with an interval
// of 400 ms, presses at 1000, 1300 and 1600 on one spot count 1, 2, 3, and one at 2100 starts
// again at 1. The state is shared by all windows.
NSInteger clickCountForPress(Qt::MouseButton button, QPointF globalPosition, std::uint64_t timestampMs)
{
    static Qt::MouseButton lastButton = Qt::NoButton;
    static QPointF lastPosition;
    static std::uint64_t lastTime = 0;
    static NSInteger count = 0;
    const auto interval = static_cast<std::uint64_t>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    const qreal distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    // The order test must come before the unsigned subtraction, which would wrap to a huge value
    // for an earlier timestamp.
    const bool continues = button == lastButton && timestampMs >= lastTime && timestampMs - lastTime <= interval
        && std::hypot(globalPosition.x() - lastPosition.x(), globalPosition.y() - lastPosition.y()) <= distance;
    count = continues ? count + 1 : 1;
    lastButton = button;
    lastPosition = globalPosition;
    lastTime = timestampMs;
    return count;
}

} // namespace NSEventQt
