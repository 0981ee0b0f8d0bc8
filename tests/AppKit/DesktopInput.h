#pragma once

// What the desktop does to the program's windows, done through Qt as the desktop's own events
// arrive: activating a window (as the window manager does on a title-bar click or Alt+Tab),
// pressing keys, clicking a widget.

#include "tests/Support/EventLoop.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace DesktopInput {

// Asks the platform to activate the window, and waits until the platform has. Nothing of the
// program is told directly: the activation comes back from the platform as the window
// manager's does.
inline bool activateThroughThePlatform(QWidget& window)
{
    window.activateWindow();
    return OrbelTest::waitUntil([&] { return QApplication::activeWindow() == &window; });
}

// A key press and release where Qt delivers the desktop's keys: to the focused widget, else the
// active window. Shortcuts are tried first, as they are for the desktop's keys.
inline void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    ASSERT_NE(target, nullptr) << "no window is active";
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

// A left press and release in the middle of the widget.
inline void click(QWidget& widget)
{
    const QPointF middle(widget.width() / 2.0, widget.height() / 2.0);
    const QPointF global = widget.mapToGlobal(middle);
    QMouseEvent press(QEvent::MouseButtonPress, middle, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, middle, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

} // namespace DesktopInput
