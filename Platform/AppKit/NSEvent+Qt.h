#pragma once

// Qt's input events turned into the platform's, for the view and window bases and for tests.

#include "Platform/AppKit/NSEvent.h"

#include <QPointF>
#include <QString>
#include <Qt>

#include <cstdint>

class QKeyEvent;
class QMouseEvent;

namespace NSEventQt {

// Control is Command, Meta is Control, Alt is Option.
NSEventModifierFlags modifierFlags(Qt::KeyboardModifiers modifiers);
// Named keys by Qt's key; letters and digits by the produced text, or by Qt's key when the
// text is empty or a control character (Control-A produces "\x01"; the offscreen platform
// gives only keys).
std::uint16_t keyCode(int qtKey, const QString& text, bool keypad);
NSEvent keyEvent(const QKeyEvent& event, NSEventType type, NSInteger windowNumber);
// The click count of a press: presses of the same button close in time and place count up.
NSInteger clickCountForPress(Qt::MouseButton button, QPointF globalPosition, std::uint64_t timestampMs);

} // namespace NSEventQt
