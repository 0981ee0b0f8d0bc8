#pragma once

#include "Platform/AppKit/NSDraggingInfo.h"
#include "Platform/AppKit/NSResponder.h"
#include "Platform/AppKit/NSTrackingArea.h"
#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/CoreGraphics/CGGeometry.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CALayer;
class NSAppearance;
class NSMenu;
class NSViewController;
class NSWindow;

// How a view follows its superview's size changes: the margins and dimensions that may change.
// Min and max are in the superview's coordinates: NSViewMinYMargin is the bottom margin of an
// unflipped superview and the top margin of a flipped one.
using NSAutoresizingMaskOptions = NSUInteger;
inline constexpr NSAutoresizingMaskOptions NSViewNotSizable = 0;
inline constexpr NSAutoresizingMaskOptions NSViewMinXMargin = 1;
inline constexpr NSAutoresizingMaskOptions NSViewWidthSizable = 2;
inline constexpr NSAutoresizingMaskOptions NSViewMaxXMargin = 4;
inline constexpr NSAutoresizingMaskOptions NSViewMinYMargin = 8;
inline constexpr NSAutoresizingMaskOptions NSViewHeightSizable = 16;
inline constexpr NSAutoresizingMaskOptions NSViewMaxYMargin = 32;

enum class NSWindowOrderingMode : NSInteger { Below = -1, Out = 0, Above = 1 };

// Posted (object: the view) after the frame changed, when postsFrameChangedNotifications is on.
inline constexpr const char* NSViewFrameDidChangeNotification = "NSViewFrameDidChangeNotification";

// The view base: a QWidget with the platform's geometry.
//
// Geometry: the frame is in the superview's coordinates and the bounds in the view's own, in
// points with the y axis up (origin at the lower left) unless the view isFlipped. The frame is
// kept exactly (Qt's integer geometry follows it, rounded); this class is the one place that
// converts between the two. The bounds have the frame's size; their origin may move (a
// scrolled view).
//
// Creation: from code with NSView(frame); from an interface file (uic makes promoted widgets
// with NSView(parent) and sets their Qt geometry, which becomes the frame), then the form's
// loader sends awakeFromNib.
//
// Ownership: a superview owns its subviews and deletes them with itself. removeFromSuperview
// hands a view back to whoever keeps it: a view controller (or code that called
// setKeptWhenRemoved) keeps it; any other view is deleted at the next turn of the event loop
// unless it has been given a superview again by then, as the platform releases it.
//
// Drawing: drawRect paints with a context whose user space is the view's bounds (y up unless
// flipped), current for its duration (CGContextGetCurrent). Paint only from state; state
// changes call setNeedsDisplay. Layer-backed views (wantsLayer) paint their layer tree over
// what drawRect drew.
//
// Events: Qt's mouse, key, wheel, hover and drag events become calls of the responder
// methods with an NSEvent; what a view does not handle goes to its next responder.
class NSView : public QWidget, public NSResponder {
public:
    explicit NSView(QWidget* parent = nullptr);
    explicit NSView(CGRect frame);
    ~NSView() override;

    std::string className() const override { return "NSView"; }

    // --- Geometry
    CGRect frame() const { return m_frame; }
    virtual void setFrame(CGRect frame);
    void setFrameOrigin(CGPoint origin);
    void setFrameSize(CGSize size);
    CGRect bounds() const { return {m_boundsOrigin, m_frame.size}; }
    void setBoundsOrigin(CGPoint origin);
    virtual bool isFlipped() const { return false; }
    // The part of the bounds not clipped by the superviews (the bounds when nothing clips).
    CGRect visibleRect() const;
    // The part of the bounds that the Qt widget covers; null (the default) for all of them. A
    // document taller than a Qt widget may be (16,777,215 pixels) covers only what its clip
    // view shows, and moves this rectangle as it scrolls; subviews outside it are not shown.
    CGRect qtCoveredRect() const { return m_qtCovered; }
    void setQtCoveredRect(CGRect rect);

    NSAutoresizingMaskOptions autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(NSAutoresizingMaskOptions mask) { m_autoresizingMask = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool value) { m_autoresizesSubviews = value; }
    // Called on each subview (when autoresizesSubviews) after this view's size changed.
    virtual void resizeSubviewsWithOldSize(CGSize oldSize);
    // Applies the autoresizing mask for the superview's size change from oldSize.
    virtual void resizeWithOldSuperviewSize(CGSize oldSize);

    bool postsFrameChangedNotifications() const { return m_postsFrameChanged; }
    void setPostsFrameChangedNotifications(bool value) { m_postsFrameChanged = value; }

    // Points between views of the same window; nullptr means the window's coordinates.
    CGPoint convertPointFromView(CGPoint point, const NSView* view) const;
    CGPoint convertPointToView(CGPoint point, const NSView* view) const;
    CGRect convertRectFromView(CGRect rect, const NSView* view) const;
    CGRect convertRectToView(CGRect rect, const NSView* view) const;
    // The platform's convertPoint:fromView: and convertPoint:toView:.
    CGPoint convertPoint(CGPoint point, const NSView* fromView) const { return convertPointFromView(point, fromView); }
    CGRect convertRect(CGRect rect, const NSView* fromView) const { return convertRectFromView(rect, fromView); }

    // The deepest visible view under a point of the superview's coordinates; nullptr outside.
    virtual NSView* hitTest(CGPoint pointInSuperview);

    // --- Hierarchy
    NSView* superview() const;
    const std::vector<NSView*>& subviews() const { return m_subviews; }
    // Adds on top of the other subviews (the last of subviews); a view that had another
    // superview leaves it first.
    void addSubview(NSView* view);
    void addSubview(NSView* view, NSWindowOrderingMode place, NSView* relativeTo);
    void removeFromSuperview();
    bool isDescendantOf(const NSView* view) const;
    // The window this view is in; nullptr when it is in none.
    NSWindow* window() const;
    void setKeptWhenRemoved(bool kept) { m_keptWhenRemoved = kept; }
    // A kept view may also be parked when removed: its widget stays a shown child of the old
    // superview's widget, moved out of its area, so that adding it back there is a move instead
    // of a reparent and a show (each show of a widget asks the X server where the pointer is).
    // For views that come and go by the hundred, as a grid's pooled cells; off by default.
    void setParkedWhenRemoved(bool parked) { m_parkedWhenRemoved = parked; }
    // Releases at once the removed views that wait for the next turn of the event loop (and
    // are still in no superview or window): for the end of a program that runs no loop.
    static void releaseRemovedViews();
    virtual void viewWillMoveToWindow(NSWindow*) {}
    virtual void viewDidMoveToWindow() {}
    virtual void viewDidMoveToSuperview() {}

    // --- Appearance
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    bool isHiddenOrHasHiddenAncestor() const;
    CGFloat alphaValue() const { return m_alpha; }
    void setAlphaValue(CGFloat alpha);
    std::string toolTip() const;
    void setToolTip(const std::string& toolTip);
    // The view's own appearance (null: the one of its superview or window).
    std::shared_ptr<NSAppearance> appearance() const { return m_appearance; }
    void setAppearance(std::shared_ptr<NSAppearance> appearance);
    // Whether the appearance in effect here, the view's or an ancestor's, is a dark one.
    bool effectiveAppearanceIsDark() const;

    // --- Drawing
    bool needsDisplay() const { return m_needsDisplay; }
    void setNeedsDisplay(bool needsDisplay = true);
    void setNeedsDisplayInRect(CGRect rect);
    // Paints at once what needs painting.
    void displayIfNeeded();
    void display();
    // Draws the view's own content into the current context; dirtyRect is in the bounds.
    virtual void drawRect(CGRect dirtyRect);

    // --- Layers
    bool wantsLayer() const { return m_wantsLayer; }
    void setWantsLayer(bool wantsLayer);
    // The backing layer; null until wantsLayer is set (or setLayer is called). It has the
    // view's bounds and is drawn over what drawRect draws; any change in its tree, and each
    // step of its animations, repaints the view.
    std::shared_ptr<CALayer> layer() const { return m_layer; }
    void setLayer(std::shared_ptr<CALayer> layer);
    virtual std::shared_ptr<CALayer> makeBackingLayer();

    // --- Events
    bool acceptsFirstResponder() override { return false; }
    // Whether a click that activates the window also goes to the view.
    virtual bool acceptsFirstMouse(const NSEvent*) { return false; }
    void addTrackingArea(std::shared_ptr<NSTrackingArea> area);
    void removeTrackingArea(const NSTrackingArea* area);
    const std::vector<std::shared_ptr<NSTrackingArea>>& trackingAreas() const { return m_trackingAreas; }
    // Called when the view's geometry changed, so that it can rebuild its tracking areas.
    virtual void updateTrackingAreas() {}

    // A context menu: menuForEvent answers menu() unless a view says better; a right press
    // that no subclass handles shows it.
    NSMenu* menu() const { return m_menu; }
    void setMenu(NSMenu* menu) { m_menu = menu; }
    virtual NSMenu* menuForEvent(const NSEvent& event);
    using ContextMenuPresenter = std::function<void(NSMenu* menu, const NSEvent& event, NSView* view)>;
    // Installed by the menu implementation: shows a context menu at an event's location.
    static void setContextMenuPresenter(ContextMenuPresenter presenter);
    void rightMouseDown(const NSEvent& event) override;

    // --- Drag destination
    void registerForDraggedTypes(const std::vector<std::string>& types);
    void unregisterDraggedTypes();
    const std::vector<std::string>& registeredDraggedTypes() const { return m_draggedTypes; }
    // Called only for drags that offer a registered type.
    virtual NSDragOperation draggingEntered(const NSDraggingInfo& info);
    virtual NSDragOperation draggingUpdated(const NSDraggingInfo& info);
    virtual void draggingExited(const NSDraggingInfo* info);
    virtual bool prepareForDragOperation(const NSDraggingInfo& info);
    virtual bool performDragOperation(const NSDraggingInfo& info);
    virtual void concludeDragOperation(const NSDraggingInfo& info);
    virtual void draggingEnded(const NSDraggingInfo& info);

    // Qt geometry of a rectangle of this view's bounds (y down, widget pixels), and back.
    QRectF qtRectFromBounds(CGRect rect) const;
    CGRect boundsRectFromQt(const QRectF& rect) const;
    QPointF qtPointFromBounds(CGPoint point) const;
    CGPoint boundsPointFromQt(const QPointF& point) const;

protected:
    // The widget that holds a subview's widget: this view's own, unless a view places some of
    // its subviews' widgets in transparent layers of its own that cover it exactly (at its
    // origin, of its size), so that the subview's frame means the same in either. Such layers
    // let a view show many new subviews in one show of their layer.
    virtual QWidget* widgetParentForSubview(NSView* subview);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class NSWindow;
    friend class NSViewController;
    friend class NSNib;
    struct DragState;

    // The view's controller, if it has one, sits between the view and the responder above it.
    void linkNextResponder(NSResponder* above);
    void applyQtGeometry();
    void applySubviewGeometry();
    void applyAlpha();
    // Qt placed the widget (a form, a layout): its geometry becomes the frame. Silently, the
    // frame is only taken (a form's loader: Qt has placed every view already).
    void adoptQtGeometry(bool silently = false);
    void frameDidChange(CGSize oldSize);
    void attach(NSView* view);
    void detach(NSView* view);
    void setWindowRecursively(NSWindow* window);
    void scheduleReleaseIfOrphaned();
    void updateTrackedAreas(const NSEvent* event, bool left);
    void syncLayerGeometry();
    bool acceptsDrag(const QMimeData* data) const;

    // The part of the bounds shown by the Qt widget: the bounds, or the covered rectangle.
    CGRect qtShownRect() const;

    CGRect m_frame;
    CGPoint m_boundsOrigin;
    CGRect m_qtCovered = CGRectNull;
    NSAutoresizingMaskOptions m_autoresizingMask = NSViewNotSizable;
    bool m_autoresizesSubviews = true;
    bool m_postsFrameChanged = false;
    bool m_hidden = false;
    CGFloat m_alpha = 1.0;
    bool m_needsDisplay = false;
    bool m_wantsLayer = false;
    bool m_keptWhenRemoved = false;
    bool m_parkedWhenRemoved = false;
    bool m_parked = false; // removed and parked: the widget keeps its place out of sight
    bool m_settingQtGeometry = false;
    std::shared_ptr<CALayer> m_layer;
    std::shared_ptr<NSAppearance> m_appearance;
    NSView* m_superview = nullptr;
    NSWindow* m_window = nullptr;
    std::vector<NSView*> m_subviews;
    std::vector<std::shared_ptr<NSTrackingArea>> m_trackingAreas;
    std::vector<const NSTrackingArea*> m_areasInside;
    std::vector<std::string> m_draggedTypes;
    std::unique_ptr<DragState> m_drag;
    NSMenu* m_menu = nullptr;
    NSWeak<NSViewController> m_viewController;
    NSInteger m_pressClickCount = 1;
};
