#pragma once

#include "Platform/AppKit/NSResponder.h"
#include "Platform/AppKit/NSWeakDelegate.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class NSWindow;
class NSApplication;

enum class NSApplicationTerminateReply : NSUInteger { Cancel = 0, Now = 1, Later = 2 };
enum class NSRequestUserAttentionType : NSUInteger { CriticalRequest = 0, InformationalRequest = 10 };

inline constexpr const char* NSApplicationWillFinishLaunchingNotification =
    "NSApplicationWillFinishLaunchingNotification";
inline constexpr const char* NSApplicationDidFinishLaunchingNotification =
    "NSApplicationDidFinishLaunchingNotification";
inline constexpr const char* NSApplicationWillTerminateNotification = "NSApplicationWillTerminateNotification";

// What the application tells its delegate. Every member has a default that changes nothing.
class NSApplicationDelegate {
public:
    virtual ~NSApplicationDelegate() = default;
    virtual void applicationWillFinishLaunching(NSApplication*) {}
    virtual void applicationDidFinishLaunching(NSApplication*) {}
    virtual NSApplicationTerminateReply applicationShouldTerminate(NSApplication*)
    {
        return NSApplicationTerminateReply::Now;
    }
    virtual void applicationWillTerminate(NSApplication*) {}
    virtual bool applicationShouldTerminateAfterLastWindowClosed(NSApplication*) { return false; }
    virtual void applicationOpenFiles(NSApplication*, const std::vector<std::string>&) {}
};

// The one application object: its delegate, its windows, the event loop, and the sending of
// actions along the responder chain. It needs the QApplication to exist; main thread only.
class NSApplication : public NSResponder {
public:
    static NSApplication* sharedApplication();

    std::string className() const override { return "NSApplication"; }

    NSApplicationDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(NSApplicationDelegate* delegate) { m_delegate.reset(delegate); }

    // Tells the delegate that launching finishes, then runs the event loop until terminate.
    void run();
    bool isRunning() const { return m_running; }
    // Posts the launching notifications and tells the delegate (once; run() calls it).
    void finishLaunching();
    // Asks the delegate (applicationShouldTerminate); on Now tells it and everyone
    // (NSApplicationWillTerminateNotification) and ends the event loop. Windows are not asked
    // to close.
    void terminate(NSObject* sender = nullptr);
    // The answer to a Later reply of applicationShouldTerminate.
    void replyToApplicationShouldTerminate(bool shouldTerminate);

    // Every window that exists, in the order they were made.
    std::vector<NSWindow*> windows() const;
    NSWindow* keyWindow() const;
    NSWindow* mainWindow() const;
    NSWindow* windowWithWindowNumber(NSInteger number) const;

    // Sends an action by name. With a target, to that target (when it performs the action);
    // without, to the first object that performs it along the responder chain of the key
    // window, then of the main window: the first responder and its next responders, the
    // window's delegate, the window controller's document, the application, its delegate.
    // A sender that is a validated item (a menu item, a control) is validated with the target
    // first: an invalid item sends nothing. Answers whether the action was performed.
    bool sendAction(std::string_view action, NSObject* target, NSObject* sender);
    // The object that would perform the action (validation not asked); nullptr for none.
    NSActionTarget* targetForAction(std::string_view action, NSObject* target = nullptr,
                                    NSObject* sender = nullptr) const;
    // Whether an item may be used now: asks the target that would perform its action; an
    // action nobody performs is invalid.
    bool validateItem(NSValidatedUserInterfaceItem& item, NSObject* target = nullptr) const;

    // The alert sound. Tests and the sound service may replace what it does.
    void beep();
    void setBeepHandler(std::function<void()> handler);
    // Makes the desktop draw attention to the application (QApplication::alert); answers the
    // request's number.
    NSInteger requestUserAttention(NSRequestUserAttentionType type);
    void cancelUserAttentionRequest(NSInteger request);
    // Tests see attention requests here instead of the desktop.
    void setUserAttentionHandler(std::function<void(NSRequestUserAttentionType)> handler);

private:
    NSApplication();
    friend class NSWindow;
    void windowCreated(NSWindow* window);
    void windowDestroyed(NSWindow* window);
    // A window that becomes key becomes main too, when it can.
    void windowBecameKey(NSWindow* window);
    void windowBecameMain(NSWindow* window);
    void windowResignedKey(NSWindow* window);
    void endRunLoop();

    NSWeakDelegate<NSApplicationDelegate> m_delegate;
    std::vector<NSWindow*> m_windows;
    NSWindow* m_keyWindow = nullptr;
    NSWindow* m_mainWindow = nullptr;
    bool m_running = false;
    bool m_launched = false;
    bool m_awaitingTerminateReply = false;
    NSInteger m_attentionRequests = 0;
    std::function<void()> m_beepHandler;
    std::function<void(NSRequestUserAttentionType)> m_userAttentionHandler;
};

// The shared application, as the platform's global NSApp.
inline NSApplication* NSApp()
{
    return NSApplication::sharedApplication();
}
