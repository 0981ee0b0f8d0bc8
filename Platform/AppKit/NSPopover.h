#pragma once

#include "Platform/AppKit/NSResponder.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/CoreGraphics/CGGeometry.h"

#include <QPointer>

#include <memory>
#include <string>

class NSPopover;
class NSView;
class NSViewController;
class QObject;
class QWidget;

enum class NSPopoverBehavior : NSInteger {
    ApplicationDefined = 0,
    Transient = 1,
    Semitransient = 2,
};

// The edges of a rectangle in its view's coordinates (MinY is the bottom of an unflipped view).
enum class NSRectEdge : NSUInteger {
    MinX = 0,
    MinY = 1,
    MaxX = 2,
    MaxY = 3,
};
inline constexpr NSRectEdge NSMinXEdge = NSRectEdge::MinX;
inline constexpr NSRectEdge NSMinYEdge = NSRectEdge::MinY;
inline constexpr NSRectEdge NSMaxXEdge = NSRectEdge::MaxX;
inline constexpr NSRectEdge NSMaxYEdge = NSRectEdge::MaxY;

class NSPopoverDelegate {
public:
    virtual ~NSPopoverDelegate() = default;
    // Asked before a close the user causes (performClose, a press elsewhere, Escape).
    virtual bool popoverShouldClose(NSPopover*) { return true; }
    virtual void popoverWillShow(NSPopover*) {}
    virtual void popoverDidShow(NSPopover*) {}
    virtual void popoverWillClose(NSPopover*) {}
    virtual void popoverDidClose(NSPopover*) {}
};

// A popover: its content view controller's view shown in a frameless tool window beside an
// edge of a rectangle of a view. Never a Qt popup: a popup grabs the mouse, so the press that
// closes it would not reach the button that opened it.
//
// Behaviours: application-defined popovers close only when the program closes them;
// semitransient ones also close on a press elsewhere in the anchor's window or on Escape;
// transient ones on a press anywhere outside the popover. A press that closes the popover
// still goes to what was pressed, and the popover reads as shown until that press has been
// released, as the platform's does while it fades out: a button that toggles the popover
// therefore closes it rather than opening it again.
class NSPopover : public NSResponder {
public:
    NSPopover();
    ~NSPopover() override;

    std::string className() const override { return "NSPopover"; }

    NSViewController* contentViewController() const { return m_contentViewController.get(); }
    void setContentViewController(std::shared_ptr<NSViewController> controller);
    // The content's size; zero means the size of the content view.
    CGSize contentSize() const;
    void setContentSize(CGSize size) { m_contentSize = size; }

    NSPopoverBehavior behavior() const { return m_behavior; }
    void setBehavior(NSPopoverBehavior behavior) { m_behavior = behavior; }
    bool animates() const { return m_animates; }
    void setAnimates(bool animates) { m_animates = animates; }

    NSPopoverDelegate* delegate() const { return m_delegate; }
    void setDelegate(NSPopoverDelegate* delegate) { m_delegate = delegate; }

    bool isShown() const { return m_shown; }
    // The rectangle is in the view's coordinates. Showing a shown popover moves it.
    void showRelativeToRect(CGRect rect, NSView* view, NSRectEdge preferredEdge);
    // The user's close: asks the delegate, which may refuse.
    void performClose(NSObject* sender = nullptr);
    // Closes at once, asking nobody.
    void close();

    // The frameless window that shows the content; nullptr before the first show.
    QWidget* popoverWindow() const { return m_window.data(); }
    NSView* positioningView() const { return m_anchor.data(); }

private:
    class PressWatcher;
    void place();
    void pressOutside(QWidget* target);
    void finishClose();

    std::shared_ptr<NSViewController> m_contentViewController;
    CGSize m_contentSize;
    NSPopoverBehavior m_behavior = NSPopoverBehavior::ApplicationDefined;
    bool m_animates = true;
    bool m_shown = false;
    bool m_closingAfterPress = false;
    NSPopoverDelegate* m_delegate = nullptr;
    QPointer<QWidget> m_window;
    QPointer<NSView> m_anchor;
    CGRect m_anchorRect;
    NSRectEdge m_edge = NSMaxYEdge;
    std::unique_ptr<PressWatcher> m_watcher;
    // Lets work queued for the popover notice that it has gone.
    std::shared_ptr<char> m_life = std::make_shared<char>();
};
