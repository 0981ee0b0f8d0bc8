/*
 * Runs the application's life around the Qt event loop, tracks the key and main windows, and finds
 * the object that performs an action. The window slots feed the rest: action lookup starts from
 * the key window and then the main one, and attention requests prefer them in the same order.
 * Launch and termination post their notification before telling the delegate, while window changes
 * tell the window's delegate first. Windows are held as plain pointers, so windowDestroyed must
 * run before one becomes invalid.
 */
#include "Platform/AppKit/NSApplication.h"

#include "Platform/AppKit/NSSound.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Platform/Foundation/NSNotificationCenter.h"

#include <QApplication>

#include <algorithm>
#include <set>

// The first call constructs the object, and the constructor can change Qt's quit setting only if
// the QApplication exists by then.
NSApplication* NSApplication::sharedApplication()
{
    // Never destroyed: windows may still tell it of their end while the process exits.
    static NSApplication* application = new NSApplication;
    return application;
}

NSApplication::NSApplication()
{
    // The program ends by terminate only, never because its last window closed.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        application->setQuitOnLastWindowClosed(false);
}

void NSApplication::finishLaunching()
{
    if (m_launched)
        return;
    // Set before anyone is told, so a callback that calls finishLaunching again returns at once.
    m_launched = true;
    auto center = NSNotificationCenter::defaultCenter();
    center->postNotificationName(NSApplicationWillFinishLaunchingNotification, this);
    if (NSApplicationDelegate* delegate = m_delegate.get())
        delegate->applicationWillFinishLaunching(this);
    center->postNotificationName(NSApplicationDidFinishLaunchingNotification, this);
    // The delegate is fetched anew for each step, since an earlier callback may have replaced or
    // cleared it.
    if (NSApplicationDelegate* delegate = m_delegate.get())
        delegate->applicationDidFinishLaunching(this);
}

void NSApplication::run()
{
    // Does nothing when the launch was already finished by an explicit call.
    finishLaunching();
    m_running = true;
    QCoreApplication::exec();
    m_running = false;
}

void NSApplication::terminate(NSObject*)
{
    // Without a delegate nobody can object, and termination goes ahead.
    NSApplicationTerminateReply reply = NSApplicationTerminateReply::Now;
    if (NSApplicationDelegate* delegate = m_delegate.get())
        reply = delegate->applicationShouldTerminate(this);
    switch (reply) {
    case NSApplicationTerminateReply::Cancel: return;
    // The loop keeps running; replyToApplicationShouldTerminate finishes or drops the request.
    case NSApplicationTerminateReply::Later: m_awaitingTerminateReply = true; return;
    case NSApplicationTerminateReply::Now: endRunLoop(); return;
    }
}

void NSApplication::replyToApplicationShouldTerminate(bool shouldTerminate)
{
    if (!m_awaitingTerminateReply)
        return;
    // Cleared first, so one postponed request takes a single reply and further ones are ignored.
    m_awaitingTerminateReply = false;
    if (shouldTerminate)
        endRunLoop();
}

void NSApplication::endRunLoop()
{
    // Observers and the delegate hear of the end before the loop is asked to stop.
    NSNotificationCenter::defaultCenter()->postNotificationName(NSApplicationWillTerminateNotification, this);
    if (NSApplicationDelegate* delegate = m_delegate.get())
        delegate->applicationWillTerminate(this);
    // exit() ends the loop without the close events that quit() sends to every window.
    QCoreApplication::exit(0);
}

// --- Windows

std::vector<NSWindow*> NSApplication::windows() const
{
    return m_windows;
}

NSWindow* NSApplication::keyWindow() const
{
    return m_keyWindow;
}

NSWindow* NSApplication::mainWindow() const
{
    return m_mainWindow;
}

NSWindow* NSApplication::windowWithWindowNumber(NSInteger number) const
{
    for (NSWindow* window : m_windows) {
        if (window->windowNumber() == number)
            return window;
    }
    return nullptr;
}

void NSApplication::windowCreated(NSWindow* window)
{
    // Appending keeps the list in creation order, which windowResignedKey relies on when it
    // searches from the back.
    m_windows.push_back(window);
}

void NSApplication::windowDestroyed(NSWindow* window)
{
    std::erase(m_windows, window);
    // The slots are emptied silently: no delegate or observer is told, and no other window takes
    // over here.
    if (m_keyWindow == window)
        m_keyWindow = nullptr;
    if (m_mainWindow == window)
        m_mainWindow = nullptr;
}

namespace {

// Tells a window's delegate and everyone that it became or stopped being the key (main) window.
void announce(NSWindow* window, void (NSWindowDelegate::*member)(NSWindow*), const char* notification)
{
    if (NSWindowDelegate* delegate = window->delegate())
        (delegate->*member)(window);
    NSNotificationCenter::defaultCenter()->postNotificationName(notification, window);
}

void resign(NSWindow*& slot, void (NSWindowDelegate::*member)(NSWindow*), const char* notification)
{
    if (NSWindow* old = slot) {
        // The caller's slot is emptied before the announcement, so a callback that asks for the
        // key or main window does not get the resigning one, and a nested resign finds nothing to
        // do.
        slot = nullptr;
        announce(old, member, notification);
    }
}

} // namespace

void NSApplication::windowBecameKey(NSWindow* window)
{
    if (m_keyWindow != window) {
        // The old window resigns before the new one is stored and announced, so observers see the
        // two changes in that order.
        resign(m_keyWindow, &NSWindowDelegate::windowDidResignKey, NSWindowDidResignKeyNotification);
        m_keyWindow = window;
        announce(window, &NSWindowDelegate::windowDidBecomeKey, NSWindowDidBecomeKeyNotification);
    }
    // Also needed when the window was key already, since it may not be main yet. A window that
    // cannot be main takes only the keys and leaves the main window as it was.
    windowBecameMain(window);
}

void NSApplication::windowBecameMain(NSWindow* window)
{
    if (m_mainWindow == window || !window->canBecomeMainWindow())
        return;
    resign(m_mainWindow, &NSWindowDelegate::windowDidResignMain, NSWindowDidResignMainNotification);
    m_mainWindow = window;
    announce(window, &NSWindowDelegate::windowDidBecomeMain, NSWindowDidBecomeMainNotification);
}

void NSApplication::windowResignedKey(NSWindow* window)
{
    if (m_keyWindow == window)
        resign(m_keyWindow, &NSWindowDelegate::windowDidResignKey, NSWindowDidResignKeyNotification);
    if (m_mainWindow == window)
        resign(m_mainWindow, &NSWindowDelegate::windowDidResignMain, NSWindowDidResignMainNotification);
    // Either this window was not key, or a callback above has already made another one key; that
    // choice stands.
    if (m_keyWindow)
        return;
    // The keys go back to the main window, as when a panel closes; without one, the most
    // recent other visible window takes over, as on the platform.
    const auto takesOver = [window](NSWindow* other) {
        return other && other != window && other->isVisible() && other->canBecomeKeyWindow();
    };
    // When a panel P is key and A is main, P's resigning leaves A in the main slot, so a visible A
    // gets the keys. Had A been both, both slots would now be empty and the search below would
    // decide.
    if (takesOver(m_mainWindow)) {
        windowBecameKey(m_mainWindow);
        return;
    }
    const auto other = std::find_if(m_windows.rbegin(), m_windows.rend(), takesOver);
    if (other != m_windows.rend())
        windowBecameKey(*other);
}

// --- Actions

NSActionTarget* NSApplication::targetForAction(std::string_view action, NSObject* target, NSObject*) const
{
    // An explicit target is asked alone: if it lacks the action the answer is null, with no
    // fallback to the responder chain.
    if (target) {
        auto* explicitTarget = dynamic_cast<NSActionTarget*>(target);
        return explicitTarget && explicitTarget->respondsToAction(action) ? explicitTarget : nullptr;
    }
    // An object can be reached by several routes, such as a responder that is also a window's
    // delegate; it is asked only once.
    std::set<const NSActionTarget*> visited;
    auto responds = [&](NSActionTarget* candidate) {
        return candidate && visited.insert(candidate).second && candidate->respondsToAction(action);
    };
    // The key window is searched in full before the main one: responder chain, then delegate, then
    // the controller's document. When both are the same window, the second entry is null to avoid
    // a repeat.
    NSWindow* windows[2] = {m_keyWindow, m_mainWindow != m_keyWindow ? m_mainWindow : nullptr};
    for (NSWindow* window : windows) {
        if (!window)
            continue;
        for (NSResponder* responder = window->firstResponder(); responder; responder = responder->nextResponder()) {
            if (visited.count(responder))
                break; // a loop in the chain
            if (responds(responder))
                return responder;
        }
        if (auto* delegate = dynamic_cast<NSActionTarget*>(window->delegate()); responds(delegate))
            return delegate;
        if (NSWindowController* controller = window->windowController()) {
            if (auto* document = dynamic_cast<NSActionTarget*>(controller->document()); responds(document))
                return document;
        }
    }
    // The lookup is const but returns a receiver that can be acted on, hence the cast.
    auto* self = const_cast<NSApplication*>(this);
    if (responds(self))
        return self;
    if (auto* delegate = dynamic_cast<NSActionTarget*>(m_delegate.get()); responds(delegate))
        return delegate;
    return nullptr;
}

bool NSApplication::sendAction(std::string_view action, NSObject* target, NSObject* sender)
{
    NSActionTarget* receiver = targetForAction(action, target, sender);
    if (!receiver)
        return false;
    // A sender that is not a validated item, null included, skips validation. The result is false
    // when nobody has the action, when the item is refused or when the receiver does not perform
    // it.
    if (auto* item = dynamic_cast<NSValidatedUserInterfaceItem*>(sender); item && !receiver->validateItem(*item))
        return false;
    return receiver->performAction(action, sender);
}

bool NSApplication::validateItem(NSValidatedUserInterfaceItem& item, NSObject* target) const
{
    // Uses the same lookup as sendAction, so an item is judged by the receiver that would get its
    // action.
    NSActionTarget* receiver = targetForAction(item.action(), target, nullptr);
    return receiver && receiver->validateItem(item);
}

// --- Attention

void NSApplication::beep()
{
    // An installed handler replaces the sound; setting an empty one brings it back.
    if (m_beepHandler)
        m_beepHandler();
    else
        NSBeep();
}

void NSApplication::setBeepHandler(std::function<void()> handler)
{
    m_beepHandler = std::move(handler);
}

NSInteger NSApplication::requestUserAttention(NSRequestUserAttentionType type)
{
    // The number is taken before the handler is consulted, so requests it handles are counted too.
    const NSInteger request = ++m_attentionRequests;
    if (m_userAttentionHandler) {
        m_userAttentionHandler(type);
        return request;
    }
    // With neither window the pointer is null, and Qt alerts the top-level windows instead. A
    // duration of 0 lasts until activation, 2000 for two seconds.
    QWidget* window = m_keyWindow ? static_cast<QWidget*>(m_keyWindow) : static_cast<QWidget*>(m_mainWindow);
    // Critical requests last until the program is activated; informational ones briefly.
    QApplication::alert(window, type == NSRequestUserAttentionType::CriticalRequest ? 0 : 2000);
    return request;
}

void NSApplication::cancelUserAttentionRequest(NSInteger) {}

void NSApplication::setUserAttentionHandler(std::function<void(NSRequestUserAttentionType)> handler)
{
    m_userAttentionHandler = std::move(handler);
}
