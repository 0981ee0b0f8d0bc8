/*
 * Loading is lazy: window() and showWindow() trigger it, while close() and the destructor act only
 * on a window that already exists.
 */
#include "Platform/AppKit/NSWindowController.h"

#include "Platform/AppKit/NSWindow.h"

NSWindowController::NSWindowController() = default;

NSWindowController::NSWindowController(NSWindow* window)
{
    setWindow(window);
}

NSWindowController::~NSWindowController()
{
    if (NSWindow* window = m_window.get()) {
        window->setWindowController(nullptr);
        delete window;
    }
}

NSWindow* NSWindowController::window()
{
    loadWindowIfNeeded();
    return m_window.get();
}

void NSWindowController::setWindow(NSWindow* window)
{
    NSWindow* old = m_window.get();
    // Without this return, setting the same window again would delete the one just stored.
    if (window == old)
        return;
    m_window.reset(window);
    if (old) {
        old->setWindowController(nullptr);
        delete old;
    }
    if (window)
        window->setWindowController(this);
}

void NSWindowController::loadWindowIfNeeded()
{
    if (isWindowLoaded() || m_loading)
        return;
    // While set, a window() call from windowWillLoad or loadWindow returns the current pointer
    // instead of recursing.
    m_loading = true;
    windowWillLoad();
    loadWindow();
    m_loading = false;
    // If loadWindow set no window, windowDidLoad is skipped and the next window() call tries
    // again.
    if (isWindowLoaded())
        windowDidLoad();
}

void NSWindowController::showWindow(NSObject* sender)
{
    if (NSWindow* window = this->window())
        window->makeKeyAndOrderFront(sender);
}

void NSWindowController::close()
{
    if (NSWindow* window = m_window.get())
        window->close();
}
