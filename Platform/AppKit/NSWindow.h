#pragma once

#include "Platform/AppKit/NSResponder.h"
#include "Platform/AppKit/NSWeakDelegate.h"
#include "Platform/CoreGraphics/CGGeometry.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class NSAppearance;
class NSToolbar;
class NSView;
class NSWindow;
class NSWindowController;
class QVariantAnimation;

using NSWindowStyleMask = NSUInteger;
inline constexpr NSWindowStyleMask NSWindowStyleMaskBorderless = 0;
inline constexpr NSWindowStyleMask NSWindowStyleMaskTitled = 1;
inline constexpr NSWindowStyleMask NSWindowStyleMaskClosable = 2;
inline constexpr NSWindowStyleMask NSWindowStyleMaskMiniaturizable = 4;
inline constexpr NSWindowStyleMask NSWindowStyleMaskResizable = 8;
inline constexpr NSWindowStyleMask NSWindowStyleMaskUtilityWindow = 16;
inline constexpr NSWindowStyleMask NSWindowStyleMaskDocModalWindow = 64;
inline constexpr NSWindowStyleMask NSWindowStyleMaskNonactivatingPanel = 128;
inline constexpr NSWindowStyleMask NSWindowStyleMaskHUDWindow = 1 << 13;
inline constexpr NSWindowStyleMask NSWindowStyleMaskFullSizeContentView = 1 << 15;

enum class NSBackingStoreType : NSUInteger { Retained = 0, Nonretained = 1, Buffered = 2 };

using NSWindowLevel = NSInteger;
inline constexpr NSWindowLevel NSNormalWindowLevel = 0;
inline constexpr NSWindowLevel NSFloatingWindowLevel = 3;

inline constexpr const char* NSWindowWillCloseNotification = "NSWindowWillCloseNotification";
inline constexpr const char* NSWindowDidResizeNotification = "NSWindowDidResizeNotification";
inline constexpr const char* NSWindowDidMoveNotification = "NSWindowDidMoveNotification";
inline constexpr const char* NSWindowDidBecomeKeyNotification = "NSWindowDidBecomeKeyNotification";
inline constexpr const char* NSWindowDidResignKeyNotification = "NSWindowDidResignKeyNotification";
inline constexpr const char* NSWindowDidBecomeMainNotification = "NSWindowDidBecomeMainNotification";
inline constexpr const char* NSWindowDidResignMainNotification = "NSWindowDidResignMainNotification";

// What a window tells its delegate. Every member has a default that changes nothing.
class NSWindowDelegate {
public:
    virtual ~NSWindowDelegate() = default;
    // Asked when the user closes the window (close button, performClose); false keeps it open.
    virtual bool windowShouldClose(NSWindow*) { return true; }
    virtual void windowWillClose(NSWindow*) {}
    virtual CGSize windowWillResize(NSWindow*, CGSize frameSize) { return frameSize; }
    virtual void windowDidResize(NSWindow*) {}
    virtual void windowDidMove(NSWindow*) {}
    virtual void windowDidBecomeKey(NSWindow*) {}
    virtual void windowDidResignKey(NSWindow*) {}
    virtual void windowDidBecomeMain(NSWindow*) {}
    virtual void windowDidResignMain(NSWindow*) {}
};

// A top-level window: a QWidget with the platform's window model.
//
// Geometry: the frame is the window's content area with its toolbar (the desktop's title bar
// and borders lie outside it), in screen coordinates with the y axis up: the origin is the
// lower-left corner of the primary screen. The content rectangle is the frame without the
// toolbar. Window coordinates (events, convertPoint with no view) are y-up points from the
// lower-left corner of the frame.
//
// Closing: a user's close (the title bar's button, performClose) asks the delegate's
// windowShouldClose first; close() from code does not. Either way the delegate hears
// windowWillClose, NSWindowWillCloseNotification is posted and the window is hidden. The
// window object stays: whoever made it (usually its controller) deletes it.
//
// Responders: the window's next responder is its controller; its first responder is the view
// that gets the keys (the window itself when none has them).
class NSWindow : public QWidget, public NSResponder {
public:
    NSWindow(CGRect contentRect, NSWindowStyleMask style, NSBackingStoreType backing = NSBackingStoreType::Buffered,
             bool defer = false);
    ~NSWindow() override;

    std::string className() const override { return "NSWindow"; }

    // Each window's number, unique in the process; never 0.
    NSInteger windowNumber() const { return m_windowNumber; }

    std::string title() const;
    void setTitle(const std::string& title);
    NSWindowStyleMask styleMask() const { return m_styleMask; }
    void setStyleMask(NSWindowStyleMask style);
    NSWindowLevel level() const { return m_level; }
    void setLevel(NSWindowLevel level);
    // The appearance of everything in the window (null: the standard one).
    std::shared_ptr<NSAppearance> appearance() const { return m_appearance; }
    void setAppearance(std::shared_ptr<NSAppearance> appearance);

    // --- Geometry (screen coordinates, y up)
    CGRect frame() const;
    void setFrame(CGRect frame, bool display, bool animate = false);
    void setFrame(CGRect frame) { setFrame(frame, true, false); }
    void setFrameOrigin(CGPoint origin);
    void setContentSize(CGSize size);
    CGRect contentRectForFrameRect(CGRect frame) const;
    CGRect frameRectForContentRect(CGRect content) const;
    CGSize contentMinSize() const { return m_contentMinSize; }
    void setContentMinSize(CGSize size);
    CGSize contentMaxSize() const { return m_contentMaxSize; }
    void setContentMaxSize(CGSize size);
    // Puts the window a little above the centre of its screen, as the platform does.
    void center();
    // How long an animated setFrame takes.
    double animationResizeTime(CGRect newFrame) const;
    CGFloat backingScaleFactor() const;

    // Saves the frame in the user defaults under the name whenever it changes, and takes the
    // frame saved there, when there is one. An empty name stops saving. False when another
    // window already uses the name.
    bool setFrameAutosaveName(const std::string& name);
    const std::string& frameAutosaveName() const { return m_autosaveName; }
    void saveFrameUsingName(const std::string& name) const;
    bool setFrameUsingName(const std::string& name);

    // --- Content
    NSView* contentView() const { return m_contentView; }
    // The new view fills the content area; the old one leaves the window as removeFromSuperview
    // lets a view go.
    void setContentView(NSView* view);
    NSToolbar* toolbar() const { return m_toolbar; }
    void setToolbar(NSToolbar* toolbar) { m_toolbar = toolbar; }
    // The widget that shows the toolbar, above the content view (the window owns it).
    QWidget* toolbarView() const { return m_toolbarView; }
    void setToolbarView(QWidget* view);

    // --- Ordering and closing
    void makeKeyAndOrderFront(NSObject* sender = nullptr);
    void orderFront(NSObject* sender = nullptr);
    void orderFrontRegardless();
    void orderOut(NSObject* sender = nullptr);
    void makeKeyWindow();
    void makeMainWindow();
    bool isKeyWindow() const;
    bool isMainWindow() const;
    virtual bool canBecomeKeyWindow() const;
    virtual bool canBecomeMainWindow() const;
    bool isVisible() const { return QWidget::isVisible(); }
    // A user's close: asks the delegate (windowShouldClose) and closes when it agrees; beeps
    // otherwise. Windows without a close button cannot be closed this way.
    void performClose(NSObject* sender = nullptr);
    // Closes without asking.
    void close();
    bool isClosed() const { return m_closed; }

    // --- Responders
    NSResponder* firstResponder() const;
    // Asks the current first responder to resign and the new one to accept; nullptr makes the
    // window itself first responder. False when either refuses.
    bool makeFirstResponder(NSResponder* responder);
    // Ends text editing in the window (the field being edited commits); `object` is ignored.
    void endEditingFor(NSObject* object);
    NSResponder* nextResponder() const override;

    NSWindowDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(NSWindowDelegate* delegate) { m_delegate.reset(delegate); }
    NSWindowController* windowController() const;
    void setWindowController(NSWindowController* controller);

    // Delivers an event as if it came from the desktop: mouse events to the view under the
    // location, key events to the first responder.
    void sendEvent(const NSEvent& event);

    // The window's number lookup of NSEvent.
    static NSWindow* windowWithNumber(NSInteger number);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class NSView;

    void layoutContent();
    // The toolbar's height: what its widget asks for, within its limits.
    int toolbarHeight() const;
    void applyStyle();
    void applySizeLimits();
    void setQtFrame(CGRect frame);
    void frameChanged();
    void becameKey();
    void resignedKey();
    void viewGotFocus(NSView* view);
    void viewWillGo(NSView* view);

    NSInteger m_windowNumber;
    NSWindowStyleMask m_styleMask;
    NSWindowLevel m_level = NSNormalWindowLevel;
    NSView* m_contentView = nullptr;
    NSToolbar* m_toolbar = nullptr;
    QWidget* m_toolbarView = nullptr;
    CGSize m_contentMinSize;
    CGSize m_contentMaxSize;
    std::string m_autosaveName;
    NSWeak<NSResponder> m_firstResponder;
    NSWeakDelegate<NSWindowDelegate> m_delegate;
    NSWeak<NSWindowController> m_windowController;
    QVariantAnimation* m_frameAnimation = nullptr;
    CGSize m_notifiedSize;
    std::shared_ptr<NSAppearance> m_appearance;
    bool m_closed = false;
    bool m_applyingFrame = false;
};
