/*
 * Pins how Qt's key, mouse and wheel events become NSEvent values, and how the modifier queries
 * read the bits of those events. The key and modifier tests convert or build events directly. The
 * mouse and wheel tests send Qt events to a RecordingView in a window and compare its `calls`,
 * with `events` holding the matching event at the same index. Qt measures y from the top and
 * NSEvent from the bottom, so expected points are flipped by the view's height of 50 and then
 * shifted by its origin (20, 10).
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSEvent+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSEventKeyCode.h"
#include "Platform/AppKit/NSEvent+Qt.h"
#include "Platform/AppKit/NSWindow.h"
#include "tests/AppKit/TestViews.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A key window with one recording view that accepts first responder. DragTests.cpp has a different
// struct of the same name; the unnamed namespaces keep the two apart.
struct Scene {
    std::unique_ptr<NSWindow> window = std::make_unique<NSWindow>(CGRectMake(0, 0, 200, 100), NSWindowStyleMaskTitled);
    RecordingView* view = new RecordingView(CGRectMake(20, 10, 100, 50), true);
    Scene()
    {
        window->contentView()->addSubview(view);
        window->makeKeyAndOrderFront();
    }
};

// `position` is in the widget's own coordinates. `button` is the one that changed and `buttons`
// are those held after the event, so a release passes none as held and a move passes none as
// changed. Nothing here detects a double click: a test that wants one sends that event type
// itself.
void sendMouse(QWidget* widget, QEvent::Type type, QPointF position, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier, ulong time = 0)
{
    QMouseEvent event(type, position, widget->mapToGlobal(position), button, buttons, modifiers);
    // The constructor has no argument for the time, so it is set afterwards.
    event.setTimestamp(time);
    // Delivered before the call returns, so the view's records can be read on the next line.
    QApplication::sendEvent(widget, &event);
}

} // namespace

TEST(KeyCodes, NamedKeysByKeyAndLettersByTheProducedCharacter)
{
    struct Case {
        const char* name;
        int qtKey;
        const char* text;
        Qt::KeyboardModifiers modifiers;
        std::uint16_t expected;
    };
    // Letters are found by what the key produces, and by the Qt key where the text is empty or a
    // control character, as with Control held. Return and the keypad's Enter are different keys
    // although both produce "\r". A keypad digit must not pass for the digit in the top row, and a
    // character without a code gives Unknown instead of a neighbouring key.
    const Case cases[] = {
        {"a", Qt::Key_A, "a", Qt::NoModifier, NSEventKeyCode::letterA},
        {"A with shift", Qt::Key_A, "A", Qt::ShiftModifier, NSEventKeyCode::letterA},
        {"q", Qt::Key_Q, "q", Qt::NoModifier, NSEventKeyCode::letterQ},
        // The key at the ANSI Q position produces "a" on AZERTY: it is letterA, so Command
        // with it selects all and Command-Q (quit) stays on the key labelled Q.
        {"a on AZERTY", Qt::Key_A, "a", Qt::NoModifier, NSEventKeyCode::letterA},
        {"control-a gives a control character", Qt::Key_A, "\x01", Qt::ControlModifier, NSEventKeyCode::letterA},
        {"control-a on the offscreen platform", Qt::Key_A, "", Qt::ControlModifier, NSEventKeyCode::letterA},
        {"i", Qt::Key_I, "i", Qt::NoModifier, NSEventKeyCode::letterI},
        {"o", Qt::Key_O, "o", Qt::NoModifier, NSEventKeyCode::letterO},
        {"m", Qt::Key_M, "m", Qt::NoModifier, NSEventKeyCode::letterM},
        {"w", Qt::Key_W, "w", Qt::NoModifier, NSEventKeyCode::letterW},
        {"z", Qt::Key_Z, "z", Qt::NoModifier, NSEventKeyCode::letterZ},
        {"digit 1", Qt::Key_1, "1", Qt::NoModifier, NSEventKeyCode::digit1},
        {"digit 0", Qt::Key_0, "0", Qt::NoModifier, NSEventKeyCode::digit0},
        {"keypad 1 is another key", Qt::Key_1, "1", Qt::KeypadModifier, NSEventVirtualKey::Unknown},
        {"space", Qt::Key_Space, " ", Qt::NoModifier, NSEventKeyCode::space},
        {"escape", Qt::Key_Escape, "\x1b", Qt::NoModifier, NSEventKeyCode::escape},
        {"left", Qt::Key_Left, "", Qt::NoModifier, NSEventKeyCode::leftArrow},
        {"right", Qt::Key_Right, "", Qt::NoModifier, NSEventKeyCode::rightArrow},
        {"down", Qt::Key_Down, "", Qt::NoModifier, NSEventKeyCode::downArrow},
        {"up", Qt::Key_Up, "", Qt::NoModifier, NSEventKeyCode::upArrow},
        {"return", Qt::Key_Return, "\r", Qt::NoModifier, NSEventKeyCode::enter},
        {"keypad enter", Qt::Key_Enter, "\r", Qt::KeypadModifier, NSEventVirtualKey::KeypadEnter},
        {"backspace", Qt::Key_Backspace, "\b", Qt::NoModifier, NSEventKeyCode::delete_},
        {"forward delete", Qt::Key_Delete, "", Qt::NoModifier, NSEventVirtualKey::ForwardDelete},
        {"tab", Qt::Key_Tab, "\t", Qt::NoModifier, NSEventKeyCode::tab},
        {"a letter beyond ASCII", Qt::Key_Eacute, "\xc3\xa9", Qt::NoModifier, NSEventVirtualKey::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The texts are UTF-8: the last case is two bytes for one character.
        QKeyEvent event(QEvent::KeyPress, c.qtKey, c.modifiers, QString::fromUtf8(c.text));
        const NSEvent ours = NSEventQt::keyEvent(event, NSEventType::KeyDown, 0);
        EXPECT_EQ(ours.keyCode(), c.expected);
    }
    // The letters are the ANSI codes of the letters they name.
    EXPECT_EQ(NSEventKeyCode::letterA, 0);
    // The table compares with the named constants, so these lines are what holds the numbers
    // themselves in place.
    EXPECT_EQ(NSEventKeyCode::letterQ, 12);
    EXPECT_EQ(NSEventKeyCode::enter, 36);
    EXPECT_EQ(NSEventKeyCode::delete_, 51);
}

TEST(KeyCodes, KeyEventsCarryTheirCharacters)
{
    // The event carries no text, so the "A" expected below has to come from the Qt key.
    QKeyEvent event(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, QString());
    const NSEvent ours = NSEventQt::keyEvent(event, NSEventType::KeyDown, 7);
    EXPECT_EQ(ours.charactersIgnoringModifiers(), "A");
    EXPECT_EQ(ours.windowNumber(), 7);
    // Qt's Control modifier is read as Command.
    EXPECT_TRUE(commandKeyPressed(ours));
    EXPECT_TRUE(shiftKeyPressed(ours));
}

TEST(Modifiers, QtModifiersBecomeThePlatformsBits)
{
    struct Case {
        Qt::KeyboardModifiers qt;
        std::uint64_t expected;
    };
    // Combined modifiers are the sum of their bits: 0x100000 for Command and 0x20000 for Shift
    // give 0x120000. Qt's Meta takes the Control bit, since Qt's Control is already used for
    // Command.
    const Case cases[] = {
        {Qt::NoModifier, 0},
        {Qt::ShiftModifier, 0x20000},
        {Qt::ControlModifier, 0x100000}, // Command is Control here
        {Qt::MetaModifier, 0x40000},
        {Qt::AltModifier, 0x80000},
        {Qt::ControlModifier | Qt::ShiftModifier, 0x120000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NSEventQt::modifierFlags(c.qt).rawValue, c.expected) << c.qt.toInt();
}

TEST(Modifiers, SingleQueriesTestABitAndOnlyQueriesTheWholeValue)
{
    struct Case {
        const char* name;
        std::uint64_t raw;
        bool shift, command, alpha, control, alternate;
        bool onlyShift, onlyCommand, onlyAlpha, onlyControl, onlyAlternate, none;
    };
    // A single query looks at its own bit and ignores the rest, while an "only" query compares the
    // whole value. So 0x20008 answers true for shift but false for only shift, because of the
    // extra 0x8, and 0x0100 is not "none" although no named modifier is set. 0x110000 is caps lock
    // (0x10000) with Command (0x100000), so both single queries hold and neither "only" query
    // does.
    const Case cases[] = {
        {"nothing", 0, false, false, false, false, false, false, false, false, false, false, true},
        {"device bits only", 0x0100, false, false, false, false, false, false, false, false, false, false, false},
        {"shift", 0x20000, true, false, false, false, false, true, false, false, false, false, false},
        {"shift and a device bit", 0x20008, true, false, false, false, false, false, false, false, false, false, false},
        {"shift and command", 0x120000, true, true, false, false, false, false, false, false, false, false, false},
        {"caps lock and command", 0x110000, false, true, true, false, false, false, false, false, false, false, false},
        {"command", 0x100000, false, true, false, false, false, false, true, false, false, false, false},
        {"caps lock", 0x10000, false, false, true, false, false, false, false, true, false, false, false},
        {"control", 0x40000, false, false, false, true, false, false, false, false, true, false, false},
        {"option", 0x80000, false, false, false, false, true, false, false, false, false, true, false},
        {"option and a device bit", 0x80020, false, false, false, false, true, false, false, false, false, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built from the raw number, because the device bits in the table have no Qt modifier to
        // come from.
        const NSEventModifierFlags flags{c.raw};
        EXPECT_EQ(shiftKeyPressed(flags), c.shift);
        EXPECT_EQ(commandKeyPressed(flags), c.command);
        EXPECT_EQ(alphaKeyPressed(flags), c.alpha);
        EXPECT_EQ(controlKeyPressed(flags), c.control);
        EXPECT_EQ(alternateKeyPressed(flags), c.alternate);
        EXPECT_EQ(onlyShiftKeyPressed(flags), c.onlyShift);
        EXPECT_EQ(onlyCommandKeyPressed(flags), c.onlyCommand);
        EXPECT_EQ(onlyAlphaKeyPressed(flags), c.onlyAlpha);
        EXPECT_EQ(onlyControlKeyPressed(flags), c.onlyControl);
        EXPECT_EQ(onlyAlternateKeyPressed(flags), c.onlyAlternate);
        EXPECT_EQ(noKeyPressed(flags), c.none);
        // The event members answer the same on an event's flags.
        const auto event = NSEvent::mouseEventWithType(NSEventType::LeftMouseDown, {}, flags, 0, 0, 1);
        // Three of the queries are repeated on a whole event: one for a single bit, one for the
        // whole value, and the one for no bits.
        EXPECT_EQ(shiftKeyPressed(*event), c.shift);
        EXPECT_EQ(onlyCommandKeyPressed(*event), c.onlyCommand);
        EXPECT_EQ(noKeyPressed(*event), c.none);
    }
}

TEST(MouseEvents, SyntheticPressesCarryTheWindowAndThePointUnchanged)
{
    NSWindow window(CGRectMake(0, 0, 100, 100), NSWindowStyleMaskTitled);
    for (const bool right : {false, true}) {
        const auto event =
            right ? rightMouseDownAtLocation({12.5, 40}, window) : leftMouseDownAtLocation({12.5, 40}, window);
        // Stops the test here, since the lines below dereference the event.
        ASSERT_TRUE(event);
        EXPECT_EQ(event->type(), right ? NSEventType::RightMouseDown : NSEventType::LeftMouseDown);
        EXPECT_EQ(event->windowNumber(), window.windowNumber());
        EXPECT_EQ(event->window(), &window);
        // The point is already in window coordinates and is not flipped: with a window 100 high, a
        // flip would turn 40 into 60.
        EXPECT_EQ(event->locationInWindow(), CGPointMake(12.5, 40));
        EXPECT_TRUE(noKeyPressed(*event));
        // A made-up press keeps a click count and a time of zero, unlike one that came from Qt,
        // which counts from 1.
        EXPECT_EQ(event->clickCount(), 0);
        EXPECT_EQ(event->timestamp(), 0);
    }
    // A key type is no mouse event, so nothing is made and the result is empty.
    EXPECT_FALSE(NSEvent::mouseEventWithType(NSEventType::KeyDown, {}, {}, 0, window.windowNumber(), 0));
}

TEST(MouseEvents, QtPressesBecomeYUpEventsWithClickCounts)
{
    Scene scene;
    // Qt's (5, 10) in the view is 10 from its top: y 40 of 50 in the view, 50 in the window.
    sendMouse(scene.view, QEvent::MouseButtonPress, {5, 10}, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier, 1000);
    // A move with the left button held arrives as mouseDragged. With no button held it would be a
    // plain move, as in the tracking test below.
    sendMouse(scene.view, QEvent::MouseMove, {6, 12}, Qt::NoButton, Qt::LeftButton, Qt::NoModifier, 1010);
    sendMouse(scene.view, QEvent::MouseButtonRelease, {6, 12}, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, 1020);
    // Qt replaces the second press of a double click with an event type of its own. The view must
    // see it as an ordinary mouseDown whose click count is 2.
    sendMouse(scene.view, QEvent::MouseButtonDblClick, {6, 12}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, 1100);
    // Another button, 3900 ms after the last press, so the count starts again at 1.
    sendMouse(scene.view, QEvent::MouseButtonPress, {6, 12}, Qt::RightButton, Qt::RightButton, Qt::NoModifier, 5000);
    ASSERT_EQ(scene.view->calls,
              (std::vector<std::string>{"mouseDown", "mouseDragged", "mouseUp", "mouseDown", "rightMouseDown"}));
    const NSEvent& press = scene.view->events[0];
    EXPECT_EQ(press.locationInWindow(), CGPointMake(25, 50));
    // The view's origin is taken off the window point: (25 - 20, 50 - 10) gives (5, 40).
    EXPECT_EQ(press.locationInView(scene.view), CGPointMake(5, 40));
    EXPECT_EQ(press.clickCount(), 1);
    EXPECT_TRUE(onlyCommandKeyPressed(press));
    EXPECT_EQ(press.window(), scene.window.get());
    // A release carries the count of the press it ends.
    EXPECT_EQ(scene.view->events[2].clickCount(), 1);
    EXPECT_EQ(scene.view->events[3].clickCount(), 2);
    EXPECT_EQ(scene.view->events[4].clickCount(), 1);
    // A press makes a view that accepts it first responder.
    EXPECT_EQ(scene.window->firstResponder(), scene.view);
}

TEST(MouseEvents, UnhandledPressesGoToTheSuperview)
{
    Scene scene;
    // A plain NSView inside the recording view, which does nothing with a press itself; the press
    // has to climb one level to be recorded.
    auto* plain = new NSView(CGRectMake(0, 0, 20, 20));
    scene.view->addSubview(plain);
    sendMouse(plain, QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(scene.view->calls, (std::vector<std::string>{"mouseDown"}));
}

TEST(MouseEvents, TrackingAreasTellTheirOwnerOfEntriesExitsAndMoves)
{
    Scene scene;
    // The lower-left 20 x 20 points of the view (Qt's y 30 to 50).
    scene.view->addTrackingArea(std::make_shared<NSTrackingArea>(
        CGRectMake(0, 0, 20, 20), NSTrackingMouseEnteredAndExited | NSTrackingMouseMoved | NSTrackingActiveAlways,
        scene.view));
    // This point lies outside the area and records nothing. The next enters it, which gives an
    // entry and a move; the one after gives a move alone. At x 60 the pointer is outside again, so
    // there is an exit and no move, and the last point enters once more with another entry and
    // move.
    sendMouse(scene.view, QEvent::MouseMove, {50, 10}, Qt::NoButton, Qt::NoButton);
    sendMouse(scene.view, QEvent::MouseMove, {5, 45}, Qt::NoButton, Qt::NoButton);
    sendMouse(scene.view, QEvent::MouseMove, {6, 44}, Qt::NoButton, Qt::NoButton);
    sendMouse(scene.view, QEvent::MouseMove, {60, 44}, Qt::NoButton, Qt::NoButton);
    sendMouse(scene.view, QEvent::MouseMove, {5, 45}, Qt::NoButton, Qt::NoButton);
    // The pointer leaves the widget while still inside the area, and no further move will tell of
    // it; the leave event itself has to produce the final exit.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(scene.view, &leave);
    EXPECT_EQ(scene.view->calls,
              (std::vector<std::string>{"mouseEntered", "mouseMoved", "mouseMoved", "mouseExited", "mouseEntered",
                                        "mouseMoved", "mouseExited"}));
    ASSERT_FALSE(scene.view->events.empty());
    // The event names the area it belongs to, so an owner of several areas can tell which one was
    // entered.
    EXPECT_EQ(scene.view->events[0].trackingArea(), scene.view->trackingAreas().front().get());
}

TEST(MouseEvents, WheelTurnsBecomeScrollEvents)
{
    Scene scene;
    // The empty point is the pixel delta and (0, 240) the angle delta, in eighths of a degree. A
    // usual wheel step is 120, so 240 is two steps and the scrolling delta is 2. Without a pixel
    // delta the event must not claim precise deltas.
    QWheelEvent wheel({5, 5}, scene.view->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(scene.view, &wheel);
    ASSERT_EQ(scene.view->calls, (std::vector<std::string>{"scrollWheel"}));
    EXPECT_EQ(scene.view->events[0].scrollingDeltaY(), 2);
    EXPECT_FALSE(scene.view->events[0].hasPreciseScrollingDeltas());
}
