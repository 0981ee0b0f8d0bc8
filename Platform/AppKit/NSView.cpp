/*
 * Puts an AppKit-style view on top of a QWidget. The frame, bounds origin and hierarchy are kept
 * here in floating point, and widget geometry is derived from them: setFrame goes through
 * applyQtGeometry, while changes made by Qt come back through resizeEvent and moveEvent into
 * adoptQtGeometry, with m_settingQtGeometry keeping the two paths apart. Mouse, wheel and key
 * events become NSEvents and go to the responder methods, and paintEvent prepares a CGContext for
 * drawRect and then draws the layer. The order of m_subviews is back to front and has to match
 * Qt's stacking, since hitTest relies on it. Removed views are deleted later from the event loop,
 * unless they are kept or have found a new place.
 */
#include "Platform/AppKit/NSView.h"

#include "Platform/AppKit/NSAppearance.h"
#include "Platform/AppKit/NSEvent+Qt.h"
#include "Platform/AppKit/NSViewController.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreGraphics/QtBridge.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/QuartzCore/CATransaction.h"
#include "Platform/Foundation/NSNotificationCenter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// Remembers what draggingEntered answered, because the default draggingUpdated repeats it on each
// move and dropEvent turns it into the final drop action.
struct NSView::DragState {
    NSDragOperation enteredOperation = NSDragOperationNone;
};

namespace {

NSView::ContextMenuPresenter& contextMenuPresenter()
{
    // One presenter serves all views. It is built on first use, so it can be set or read
    // regardless of static initialisation order.
    static NSView::ContextMenuPresenter presenter;
    return presenter;
}

// Integer edges, so that neighbouring views share an edge instead of leaving a gap.
QRect roundedRect(const QRectF& rect)
{
    // The edges are rounded, not the size. Two views of width 10.5 side by side, starting at 0 and
    // 10.5, get the edges 0, 11 and 21, so their widths are 11 and 10; rounding each width to 11
    // would make them overlap.
    const int left = static_cast<int>(std::lround(rect.left()));
    const int top = static_cast<int>(std::lround(rect.top()));
    const int right = static_cast<int>(std::lround(rect.left() + rect.width()));
    const int bottom = static_cast<int>(std::lround(rect.top() + rect.height()));
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// Qt takes a single action, so a mask with several bits is settled in the order copy, move, link:
// Copy together with Move gives CopyAction.
Qt::DropAction qtDropAction(NSDragOperation operation)
{
    if (operation & NSDragOperationCopy)
        return Qt::CopyAction;
    if (operation & (NSDragOperationMove | NSDragOperationGeneric | NSDragOperationPrivate))
        return Qt::MoveAction;
    if (operation & NSDragOperationLink)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

// The way back is wider than qtDropAction: Qt has no action for generic or private, so a possible
// move offers all three bits. Whichever of them a destination answers, qtDropAction maps it to
// MoveAction again.
NSDragOperation dragOperationMask(Qt::DropActions actions)
{
    NSDragOperation mask = NSDragOperationNone;
    if (actions & Qt::CopyAction)
        mask |= NSDragOperationCopy;
    if (actions & Qt::MoveAction)
        mask |= NSDragOperationMove | NSDragOperationGeneric | NSDragOperationPrivate;
    if (actions & Qt::LinkAction)
        mask |= NSDragOperationLink;
    return mask;
}

// One axis of the autoresizing rule: the change is shared by the flexible parts in proportion
// to their sizes (evenly when they are all zero).
void resizeAxis(CGFloat& origin, CGFloat& size, CGFloat oldSuperSize, CGFloat delta, bool minFlexible,
                bool sizeFlexible, bool maxFlexible)
{
    // Both margins are taken before anything is written, since origin and size are references that
    // change further down.
    const CGFloat minPart = origin;
    const CGFloat maxPart = oldSuperSize - origin - size;
    CGFloat total = 0;
    int flexibleCount = 0;
    if (minFlexible) {
        total += std::max<CGFloat>(minPart, 0);
        ++flexibleCount;
    }
    if (sizeFlexible) {
        total += std::max<CGFloat>(size, 0);
        ++flexibleCount;
    }
    if (maxFlexible) {
        total += std::max<CGFloat>(maxPart, 0);
        ++flexibleCount;
    }
    if (flexibleCount == 0)
        return;
    // Example: a superview 100 wide grows by 50, and the view at 20 with width 60 has a flexible
    // left margin and width. The total is 80, so the margin gains 12.5 and the width 37.5. The
    // view ends at 130 of 150 and its right margin is still 20.
    auto share = [&](CGFloat part) {
        // A negative part, such as a margin of a view that sticks out of its superview, weighs
        // nothing, so it cannot turn the direction of the change for the others.
        return total > 0 ? delta * std::max<CGFloat>(part, 0) / total : delta / flexibleCount;
    };
    const CGFloat minShare = minFlexible ? share(minPart) : 0;
    const CGFloat sizeShare = sizeFlexible ? share(size) : 0;
    origin += minShare;
    // The far margin needs no write of its own, as it is what origin and size leave over.
    // Shrinking stops at size zero.
    size = std::max<CGFloat>(0, size + sizeShare);
}

} // namespace

// A parent that is an NSView or NSWindow is linked at once, without addSubview. Virtual calls made
// from here run NSView's own versions, because the subclass is not constructed yet.
NSView::NSView(QWidget* parent) : QWidget(parent), m_drag(std::make_unique<DragState>())
{
    setFocusPolicy(Qt::NoFocus);
    const QRect geometry = this->geometry();
    // The y of 0 is provisional: turning Qt's top into a frame origin takes the superview or
    // container, which is linked below. The size is already right, so adoptQtGeometry at the end
    // can change the origin but does not start a resize.
    m_frame = CGRectMake(geometry.x(), 0, geometry.width(), geometry.height());
    if (auto* superview = dynamic_cast<NSView*>(parent))
        superview->attach(this);
    else if (auto* window = dynamic_cast<NSWindow*>(parent))
        setWindowRecursively(window);
    adoptQtGeometry();
}

// Starts with no parent, so setFrame stores the whole frame but passes just the size to Qt; the
// origin takes effect once the view is added somewhere.
NSView::NSView(CGRect frame) : NSView(static_cast<QWidget*>(nullptr))
{
    setFrame(frame);
}

// The loop over the subviews ends because each one's destructor calls detach on this view, which
// erases it from m_subviews. Child widgets outside that list, parked views among them, are left to
// the QWidget destructor.
NSView::~NSView()
{
    // Subviews go while this view is still whole: each leaves this view's list as it goes.
    while (!m_subviews.empty())
        delete m_subviews.back();
    // The superview and the window hold plain pointers to this view, so they have to drop them
    // before it is gone.
    if (m_superview)
        m_superview->detach(this);
    if (m_window && m_window->m_contentView == this)
        m_window->m_contentView = nullptr;
    if (m_window)
        m_window->viewWillGo(this);
    // The layer may outlive the view (others may hold it): it must not call back.
    if (m_layer)
        m_layer->setHostNeedsDisplayHandler(nullptr);
}

// --- Geometry

CGRect NSView::qtShownRect() const
{
    // A null m_qtCovered means that the widget stands for the whole bounds. Otherwise it shows
    // just that part, given in bounds coordinates, and the conversions below count from its
    // corner.
    return CGRectIsNull(m_qtCovered) ? bounds() : m_qtCovered;
}

QRectF NSView::qtRectFromBounds(CGRect rect) const
{
    const CGRect shown = qtShownRect();
    const CGFloat x = rect.origin.x - shown.origin.x;
    // Qt counts y from the top to the rect's upper edge. With a shown rect at y 50 and 100 high,
    // an unflipped rect at y 60 and 20 high lands at 100 - 10 - 20 = 70.
    const CGFloat y = isFlipped() ? rect.origin.y - shown.origin.y
                                  : shown.size.height - (rect.origin.y - shown.origin.y) - rect.size.height;
    return {x, y, rect.size.width, rect.size.height};
}

// The exact inverse of qtRectFromBounds: in the same example Qt's 70 gives 100 - 70 - 20 + 50 =
// 60. A change to one has to be made in the other, or frames drift whenever Qt geometry is
// adopted.
CGRect NSView::boundsRectFromQt(const QRectF& rect) const
{
    const CGRect shown = qtShownRect();
    const CGFloat x = rect.x() + shown.origin.x;
    const CGFloat y =
        isFlipped() ? rect.y() + shown.origin.y : shown.size.height - rect.y() - rect.height() + shown.origin.y;
    return CGRectMake(x, y, rect.width(), rect.height());
}

// Neither the frame nor the bounds change here. The subviews' widgets still have to be placed
// anew, since their positions count from the corner of the shown rect. A null rect returns the
// widget to the whole bounds.
void NSView::setQtCoveredRect(CGRect rect)
{
    if (rect == m_qtCovered)
        return;
    m_qtCovered = rect;
    applyQtGeometry();
    applySubviewGeometry();
    update();
}

QPointF NSView::qtPointFromBounds(CGPoint point) const
{
    // A rect of zero size lets points share the flipping arithmetic, as the height subtracted for
    // an unflipped view is then 0.
    const QRectF rect = qtRectFromBounds({point, {0, 0}});
    return rect.topLeft();
}

CGPoint NSView::boundsPointFromQt(const QPointF& point) const
{
    return boundsRectFromQt(QRectF(point, QSizeF(0, 0))).origin;
}

// Pushes m_frame out to the widget; adoptQtGeometry is the opposite direction. It does nothing
// when the rounded result is what the widget already has.
void NSView::applyQtGeometry()
{
    // A parked view has to stay outside its parent's area. Frame changes are still stored in
    // m_frame and reach the widget when addSubview clears the flag.
    if (m_parked)
        return;
    if (!m_superview && !parentWidget()) {
        // A view in no window: only its size means something to Qt.
        const CGSize shownSize = qtShownRect().size;
        const QSize size = roundedRect(QRectF(0, 0, shownSize.width, shownSize.height)).size();
        if (size != this->size()) {
            m_settingQtGeometry = true;
            resize(size);
            m_settingQtGeometry = false;
        }
        return;
    }
    QRectF rect;
    if (m_superview) {
        // With a covered rect the widget goes where that part of the bounds lies in the superview,
        // not where the frame is.
        rect = m_superview->qtRectFromBounds(CGRectIsNull(m_qtCovered) ? m_frame
                                                                       : convertRectToView(m_qtCovered, m_superview));
    } else {
        // A content view, or a view inside a plain Qt widget: the parent is an unflipped
        // container whose origin is its lower-left corner.
        const int containerHeight = parentWidget() ? parentWidget()->height() : 0;
        // In a container 300 high, a frame at y 20 with height 100 gets the top 300 - 20 - 100 =
        // 180.
        rect = QRectF(m_frame.origin.x, containerHeight - m_frame.origin.y - m_frame.size.height, m_frame.size.width,
                      m_frame.size.height);
        // A content view is placed as if its y origin were 0, which matches adoptQtGeometry, where
        // its origin is set to zero.
        if (m_window && m_window->m_contentView == this)
            rect.moveTop(containerHeight - m_frame.size.height);
    }
    const QRect target = roundedRect(rect);
    if (target == geometry())
        return;
    // While the flag is set, resizeEvent and moveEvent leave m_frame alone. Otherwise the rounded
    // integers would be written back over it, and a width of 10.6 would turn into 11.
    m_settingQtGeometry = true;
    setGeometry(target);
    m_settingQtGeometry = false;
}

void NSView::applySubviewGeometry()
{
    for (NSView* subview : m_subviews)
        subview->applyQtGeometry();
}

// Takes over a geometry that Qt has set. With silently the new frame is just stored: subviews are
// not resized, the layer is not synced and no notification is posted.
void NSView::adoptQtGeometry(bool silently)
{
    // A view that covers part of its bounds places its widget itself.
    if (!CGRectIsNull(m_qtCovered))
        return;
    const QRect geometry = this->geometry();
    CGRect frame;
    if (!m_superview && !parentWidget()) {
        // Without a parent the widget's position says nothing about a superview, so the frame
        // keeps its origin and takes just the size.
        frame = {m_frame.origin, CGSizeMake(geometry.width(), geometry.height())};
    } else if (m_superview) {
        frame = m_superview->boundsRectFromQt(QRectF(geometry));
    } else {
        const int containerHeight = parentWidget() ? parentWidget()->height() : geometry.height();
        frame = CGRectMake(geometry.x(), containerHeight - geometry.y() - geometry.height(), geometry.width(),
                           geometry.height());
    }
    if (m_window && m_window->m_contentView == this)
        frame.origin = CGPointZero;
    if (frame == m_frame)
        return;
    const CGSize oldSize = m_frame.size;
    m_frame = frame;
    if (silently)
        return;
    // frameDidChange posts the notification itself, so the other branch is for a frame that has
    // moved without changing size.
    if (oldSize != frame.size)
        frameDidChange(oldSize);
    else if (m_postsFrameChanged)
        NSNotificationCenter::defaultCenter()->postNotificationName(NSViewFrameDidChangeNotification, this);
}

void NSView::setFrame(CGRect frame)
{
    const CGRect old = m_frame;
    // Stored before applyQtGeometry, which reads m_frame. The old value is kept because
    // autoresizing needs the size from before.
    m_frame = frame;
    applyQtGeometry();
    if (old.size != frame.size)
        frameDidChange(old.size);
    else if (old.origin != frame.origin && m_postsFrameChanged)
        NSNotificationCenter::defaultCenter()->postNotificationName(NSViewFrameDidChangeNotification, this);
}

// Autoresizing comes first, since it works out the subviews' new frames from the old size.
// Subviews whose frames stay the same may still need a new widget position: in an unflipped view
// growing from 100 to 150, one at y 10 with height 20 goes from Qt's top 70 to 120.
void NSView::frameDidChange(CGSize oldSize)
{
    if (m_autoresizesSubviews)
        resizeSubviewsWithOldSize(oldSize);
    // Unflipped, a subview's distance from the top follows this view's height.
    applySubviewGeometry();
    syncLayerGeometry();
    updateTrackingAreas();
    setNeedsDisplay(true);
    // Posted last, so that observers find the subviews, layer and tracking areas already adjusted.
    if (m_postsFrameChanged)
        NSNotificationCenter::defaultCenter()->postNotificationName(NSViewFrameDidChangeNotification, this);
}

void NSView::setFrameOrigin(CGPoint origin)
{
    setFrame({origin, m_frame.size});
}

void NSView::setFrameSize(CGSize size)
{
    setFrame({m_frame.origin, size});
}

void NSView::setBoundsOrigin(CGPoint origin)
{
    if (origin == m_boundsOrigin)
        return;
    // This is how content scrolls: the subviews keep their frames while their widgets move. In a
    // flipped view with no covered rect, an origin going from 0 to 30 takes a subview at y 50 from
    // Qt's 50 to 20.
    m_boundsOrigin = origin;
    applySubviewGeometry();
    syncLayerGeometry();
    setNeedsDisplay(true);
}

// Walks up the superviews, converts the bounds of each into this view's coordinates and cuts the
// result by them. Hidden flags play no part.
CGRect NSView::visibleRect() const
{
    CGRect visible = bounds();
    const NSView* view = this;
    while (NSView* superview = view->m_superview) {
        const CGRect clip = convertRectFromView(superview->bounds(), superview);
        visible = CGRectIntersection(visible, clip);
        view = superview;
    }
    // A null intersection means the view is wholly clipped away; callers get a plain empty rect
    // instead of the special null one.
    return CGRectIsNull(visible) ? CGRectZero : visible;
}

void NSView::resizeSubviewsWithOldSize(CGSize oldSize)
{
    // A copy: a subview may rearrange its siblings while it resizes.
    const std::vector<NSView*> subviews = m_subviews;
    for (NSView* subview : subviews)
        subview->resizeWithOldSuperviewSize(oldSize);
}

void NSView::resizeWithOldSuperviewSize(CGSize oldSize)
{
    if (m_autoresizingMask == NSViewNotSizable || !m_superview)
        return;
    // The superview has already stored its new frame when it gets here from frameDidChange, so its
    // current size is the new one and the old one has to be passed in.
    const CGSize newSize = m_superview->m_frame.size;
    CGRect frame = m_frame;
    const CGPoint boundsOrigin = m_superview->m_boundsOrigin;
    // Margins are measured from the superview's bounds edge, not from its coordinate zero. With a
    // bounds origin of 30, a frame at x 50 has a left margin of 20; the 30 is added back
    // afterwards.
    CGFloat x = frame.origin.x - boundsOrigin.x;
    CGFloat y = frame.origin.y - boundsOrigin.y;
    resizeAxis(x, frame.size.width, oldSize.width, newSize.width - oldSize.width, m_autoresizingMask & NSViewMinXMargin,
               m_autoresizingMask & NSViewWidthSizable, m_autoresizingMask & NSViewMaxXMargin);
    resizeAxis(y, frame.size.height, oldSize.height, newSize.height - oldSize.height,
               m_autoresizingMask & NSViewMinYMargin, m_autoresizingMask & NSViewHeightSizable,
               m_autoresizingMask & NSViewMaxYMargin);
    frame.origin = CGPointMake(x + boundsOrigin.x, y + boundsOrigin.y);
    // Goes through setFrame so that a changed size runs frameDidChange here too, which carries the
    // resize down to this view's own subviews.
    setFrame(frame);
}

// One step between a view's bounds and its superview's (or the window's) coordinates.
namespace {

// Views that differ in orientation measure dy from opposite edges. For a frame at y 20 with height
// 100, a point 10 into the bounds is at 30 in a superview of the same orientation and at 110 in
// one of the other.
CGPoint toSuperview(const NSView& view, CGPoint point, bool superFlipped)
{
    const CGRect frame = view.frame();
    const CGRect bounds = view.bounds();
    const CGFloat dx = point.x - bounds.origin.x;
    const CGFloat dy = point.y - bounds.origin.y;
    const CGFloat y = view.isFlipped() == superFlipped ? frame.origin.y + dy : frame.origin.y + frame.size.height - dy;
    return {frame.origin.x + dx, y};
}

// Undoes toSuperview: with differing orientations, 110 in the superview gives 20 + 100 - 110 = 10
// again.
CGPoint fromSuperview(const NSView& view, CGPoint point, bool superFlipped)
{
    const CGRect frame = view.frame();
    const CGRect bounds = view.bounds();
    const CGFloat dx = point.x - frame.origin.x;
    const CGFloat dy =
        view.isFlipped() == superFlipped ? point.y - frame.origin.y : frame.origin.y + frame.size.height - point.y;
    return {bounds.origin.x + dx, bounds.origin.y + dy};
}

} // namespace

// A null view asks for window coordinates. If the target is an ancestor, the climb stops there;
// otherwise it goes to the top and convertPointFromView descends from there. That call passes
// null, so the two methods do not call each other endlessly.
CGPoint NSView::convertPointToView(CGPoint point, const NSView* view) const
{
    if (view == this)
        return point;
    // Up to the window (or the top of this tree), then down to the other view.
    for (const NSView* current = this; current; current = current->m_superview) {
        if (current == view)
            return point;
        // The topmost view is converted as if its container were unflipped, because window
        // coordinates have y going up.
        const bool superFlipped = current->m_superview ? current->m_superview->isFlipped() : false;
        point = toSuperview(*current, point, superFlipped);
    }
    return view ? view->convertPointFromView(point, nullptr) : point;
}

CGPoint NSView::convertPointFromView(CGPoint point, const NSView* view) const
{
    if (view == this)
        return point;
    if (view)
        point = view->convertPointToView(point, nullptr);
    // Each downward step needs a point in the superview's coordinates, so the chain is gathered
    // from this view upwards and then walked from the top down.
    std::vector<const NSView*> chain;
    for (const NSView* current = this; current; current = current->m_superview)
        chain.push_back(current);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const NSView* current = *it;
        const bool superFlipped = current->m_superview ? current->m_superview->isFlipped() : false;
        point = fromSuperview(*current, point, superFlipped);
    }
    return point;
}

// Two opposite corners are converted and the rect is rebuilt from them. Between views of differing
// orientation the corners swap: y values of 90 and 60 give a height of -30, which standardizing
// turns into y 60 and height 30.
CGRect NSView::convertRectToView(CGRect rect, const NSView* view) const
{
    const CGPoint a = convertPointToView(rect.origin, view);
    const CGPoint b = convertPointToView({CGRectGetMaxX(rect), CGRectGetMaxY(rect)}, view);
    return CGRectStandardize(CGRectMake(a.x, a.y, b.x - a.x, b.y - a.y));
}

CGRect NSView::convertRectFromView(CGRect rect, const NSView* view) const
{
    const CGPoint a = convertPointFromView(rect.origin, view);
    const CGPoint b = convertPointFromView({CGRectGetMaxX(rect), CGRectGetMaxY(rect)}, view);
    return CGRectStandardize(CGRectMake(a.x, a.y, b.x - a.x, b.y - a.y));
}

// The point comes in the superview's coordinates, as m_frame does. Failing the first test rules
// out the whole subtree, so a subview that sticks out of this frame is not hit there.
NSView* NSView::hitTest(CGPoint pointInSuperview)
{
    if (m_hidden || !CGRectContainsPoint(m_frame, pointInSuperview))
        return nullptr;
    const bool superFlipped = m_superview ? m_superview->isFlipped() : false;
    const CGPoint local = fromSuperview(*this, pointInSuperview, superFlipped);
    // From the back of the list, since later subviews lie in front. The local point is in this
    // view's bounds, which is what the subviews expect as their superview's coordinates.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        if (NSView* hit = (*it)->hitTest(local))
            return hit;
    }
    return this;
}

// --- Hierarchy

NSView* NSView::superview() const
{
    return m_superview;
}

NSWindow* NSView::window() const
{
    return m_window;
}

// A view counts as its own descendant. setHidden depends on that to take the keys from the hidden
// view itself.
bool NSView::isDescendantOf(const NSView* view) const
{
    for (const NSView* current = this; current; current = current->m_superview) {
        if (current == view)
            return true;
    }
    return false;
}

// The constructor's link for a view whose Qt parent is already set. Unlike addSubview it does not
// touch stacking, geometry or visibility, and viewDidMoveToSuperview is not called.
void NSView::attach(NSView* view)
{
    m_subviews.push_back(view);
    view->m_superview = this;
    view->linkNextResponder(this);
    view->setWindowRecursively(m_window);
    // The first child also changes how this view fades: applyAlpha then moves from the paint
    // buffer to an opacity effect.
    if (m_alpha < 1)
        applyAlpha(); // a subview fades with its superview
}

// A view controller sits between its view and whatever comes next: view, controller, above. With
// null the chain ends at the controller, or at the view if it has none.
void NSView::linkNextResponder(NSResponder* above)
{
    if (NSViewController* controller = m_viewController.get()) {
        setNextResponder(controller);
        controller->setNextResponder(above);
    } else {
        setNextResponder(above);
    }
}

// Undoes just the list entry and the back pointer. The Qt parent, window and next responder are
// left to the caller, so that addSubview can move a view without taking it out of its window in
// between.
void NSView::detach(NSView* view)
{
    std::erase(m_subviews, view);
    if (view->m_superview == this)
        view->m_superview = nullptr;
}

void NSView::addSubview(NSView* view)
{
    addSubview(view, NSWindowOrderingMode::Above, nullptr);
}

void NSView::addSubview(NSView* view, NSWindowOrderingMode place, NSView* relativeTo)
{
    // isDescendantOf refuses an ancestor of this view, which would otherwise close the hierarchy
    // into a loop and keep the walks along m_superview from ending.
    if (!view || view == this || isDescendantOf(view))
        return;
    if (view->m_superview)
        view->m_superview->detach(view);
    if (view->m_window && view->m_window->m_contentView == view)
        view->m_window->m_contentView = nullptr;
    // Reparenting is skipped when the host stays the same, as setParent hides the widget. A parked
    // view coming back to its old parent takes this shorter way.
    if (QWidget* host = widgetParentForSubview(view); view->parentWidget() != host)
        view->setParent(host);
    view->m_parked = false;
    view->m_superview = this;
    view->linkNextResponder(this);

    // Searched after the detach above, which may have shifted this very list. If relativeTo is
    // missing, or is the view being moved, the view goes to the back or the front of the whole
    // list.
    auto anchor = std::find(m_subviews.begin(), m_subviews.end(), relativeTo);
    if (relativeTo == nullptr || anchor == m_subviews.end()) {
        if (place == NSWindowOrderingMode::Below) {
            m_subviews.insert(m_subviews.begin(), view);
            // Index 1 now holds the view that was rearmost before. List and widget stacking have
            // to change together, or clicks and drawing would disagree about what is in front.
            if (m_subviews.size() > 1)
                view->stackUnder(m_subviews[1]);
        } else {
            m_subviews.push_back(view);
            view->raise();
        }
    } else if (place == NSWindowOrderingMode::Below) {
        m_subviews.insert(anchor, view);
        view->stackUnder(relativeTo);
    } else {
        // Qt can stack a widget under another but not above one, so the neighbour that follows is
        // used: placing V above A in [A, B, C] gives [A, V, B, C], and V goes under B.
        const auto next = m_subviews.insert(anchor + 1, view) + 1;
        if (next == m_subviews.end())
            view->raise();
        else
            view->stackUnder(*next);
    }
    // The links to the superview are complete by now, so the window callbacks already see the new
    // place. For a move within the same window this returns at once.
    view->setWindowRecursively(m_window);
    view->applyQtGeometry();
    // setParent leaves a widget hidden, so visibility is set again from the view's own flag.
    view->setVisible(!view->m_hidden);
    view->viewDidMoveToSuperview();
    if (m_alpha < 1)
        applyAlpha(); // a subview fades with its superview
}

QWidget* NSView::widgetParentForSubview(NSView*)
{
    return this;
}

void NSView::removeFromSuperview()
{
    NSWindow* oldWindow = m_window;
    if (m_superview) {
        m_superview->detach(this);
    } else if (oldWindow && oldWindow->m_contentView == this) {
        oldWindow->m_contentView = nullptr;
    } else {
        // A view that is neither a subview nor a content view has nothing to leave, so no
        // callbacks run and no release is scheduled.
        return;
    }
    linkNextResponder(nullptr);
    setWindowRecursively(nullptr);
    QWidget* focus = QApplication::focusWidget();
    // Parking keeps the widget as a visible child of its old parent, so that coming back needs no
    // reparenting. A view holding the keyboard focus, itself or in a child widget, is not parked,
    // since it would keep taking keys from out there.
    if (m_keptWhenRemoved && m_parkedWhenRemoved && parentWidget() && isVisible()
        && !(focus && (focus == this || isAncestorOf(focus)))) {
        // Left of and above the parent's widget: never painted, never under the pointer.
        m_settingQtGeometry = true;
        // A widget 200 by 100 goes to (-264, -164), so its right and bottom edges end at -64. The
        // flag keeps this position out of m_frame.
        move(-width() - 64, -height() - 64);
        m_settingQtGeometry = false;
        m_parked = true;
    } else {
        hide();
        setParent(nullptr);
    }
    // The callback runs before the release is queued, and may well add the view somewhere again;
    // releaseRemovedViews looks at its state afresh.
    viewDidMoveToSuperview();
    scheduleReleaseIfOrphaned();
}

namespace {

std::vector<QPointer<NSView>>& removedViews()
{
    // Guarded pointers, so an entry turns null when its view is deleted by someone else before the
    // queue is worked off.
    static std::vector<QPointer<NSView>> views;
    return views;
}

} // namespace

// The deletion waits for the event loop, so the view outlives the call that removed it and the
// caller can still put it elsewhere.
void NSView::scheduleReleaseIfOrphaned()
{
    if (m_keptWhenRemoved)
        return;
    auto& pending = removedViews();
    // One queued call serves a whole batch. The test has to come before the view is appended, as
    // an empty list is what shows that no call is on its way.
    if (pending.empty())
        QMetaObject::invokeMethod(QCoreApplication::instance(), &NSView::releaseRemovedViews, Qt::QueuedConnection);
    pending.emplace_back(this);
}

void NSView::releaseRemovedViews()
{
    // Swapped out first: deleting a view may remove others, and these then start a new list and
    // queue a call of their own instead of changing the one being walked.
    std::vector<QPointer<NSView>> pending;
    pending.swap(removedViews());
    for (const QPointer<NSView>& view : pending) {
        // Views that have since been added, parented or marked as kept are spared. A view listed
        // twice is deleted once, since its second entry has become null.
        if (view && !view->m_keptWhenRemoved && !view->m_superview && !view->parentWidget() && !view->m_window)
            delete view.data();
    }
}

// The will-callback reaches a view before its subviews and the did-callback after them. The early
// return takes the subtree to be in the same window as its top, which attach and addSubview see
// to.
void NSView::setWindowRecursively(NSWindow* window)
{
    if (m_window == window)
        return;
    viewWillMoveToWindow(window);
    if (m_window)
        m_window->viewWillGo(this);
    m_window = window;
    for (NSView* subview : m_subviews)
        subview->setWindowRecursively(window);
    viewDidMoveToWindow();
}

// --- Appearance

void NSView::setHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    if (hidden && m_window) {
        // A hidden view gives up the keys, as the platform's does.
        NSResponder* first = m_window->firstResponder();
        // The first responder may be this view or something deep inside it; both have to give way.
        if (auto* view = dynamic_cast<NSView*>(first); view && view->isDescendantOf(this))
            m_window->makeFirstResponder(nullptr);
    }
    // A view in no window must not turn into a window of its own; it shows when it is added.
    if (hidden || parentWidget())
        setVisible(!hidden);
}

bool NSView::isHiddenOrHasHiddenAncestor() const
{
    for (const NSView* view = this; view; view = view->m_superview) {
        if (view->m_hidden)
            return true;
    }
    return false;
}

void NSView::setAlphaValue(CGFloat alpha)
{
    alpha = std::clamp<CGFloat>(alpha, 0, 1);
    if (alpha == m_alpha)
        return;
    m_alpha = alpha;
    applyAlpha();
}

// A view without child widgets lays its own drawing over at its alpha (paintEvent). One with
// children takes an opacity effect, so that they fade with it; an effect renders the widget
// anew on every change, too slow for hundreds of fading views.
void NSView::applyAlpha()
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    // The children looked for are any direct child widgets, not just NSViews. An effect once made
    // stays until alpha is back at 1, even if the children go, and paintEvent then leaves the
    // fading to it.
    if (m_alpha >= 1 || (!effect && !findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly))) {
        if (effect)
            setGraphicsEffect(nullptr);
        update();
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
    }
    effect->setOpacity(m_alpha);
}

std::string NSView::toolTip() const
{
    return QWidget::toolTip().toStdString();
}

void NSView::setToolTip(const std::string& toolTip)
{
    QWidget::setToolTip(QString::fromStdString(toolTip));
}

void NSView::setAppearance(std::shared_ptr<NSAppearance> appearance)
{
    m_appearance = std::move(appearance);
    NSAppearance::apply(m_appearance, *this);
    setNeedsDisplay(true);
}

// The nearest view with an appearance of its own decides, starting with this one, then the window.
// With none set anywhere the answer is light.
bool NSView::effectiveAppearanceIsDark() const
{
    for (const NSView* view = this; view; view = view->m_superview) {
        if (view->m_appearance)
            return view->m_appearance->isDark();
    }
    if (m_window && m_window->appearance())
        return m_window->appearance()->isDark();
    return false;
}

// --- Drawing

void NSView::setNeedsDisplay(bool needsDisplay)
{
    // Clears just the flag read by displayIfNeeded; a repaint already requested through update
    // still comes.
    if (!needsDisplay) {
        m_needsDisplay = false;
        return;
    }
    m_needsDisplay = true;
    update();
}

void NSView::setNeedsDisplayInRect(CGRect rect)
{
    m_needsDisplay = true;
    // Rounding can cut off partly covered pixels: edges at 10.6 and 20.4 round to 11 and 20. One
    // more pixel on each side makes it 10 to 21, which covers them.
    update(roundedRect(qtRectFromBounds(rect)).adjusted(-1, -1, 1, 1));
}

void NSView::displayIfNeeded()
{
    // repaint paints at once, and paintEvent clears the flag. Subviews are visited even if this
    // view has nothing to draw, as each keeps its own flag.
    if (m_needsDisplay)
        repaint();
    for (NSView* subview : m_subviews)
        subview->displayIfNeeded();
}

void NSView::display()
{
    repaint();
}

void NSView::drawRect(CGRect) {}

namespace {

// The drawing of a translucent view without an opacity effect: made in a buffer that is laid
// over the widget at the view's alpha when the buffer goes, after the painter that drew in it.
class AlphaBuffer {
public:
    AlphaBuffer(QWidget& widget, CGFloat alpha) : m_widget(widget), m_alpha(alpha)
    {
        // No buffer is made for an opaque or empty widget, nor for one with a graphics effect,
        // which already applies the alpha; with both, 0.5 would come out as 0.25.
        if (alpha >= 1 || widget.graphicsEffect() || widget.size().isEmpty())
            return;
        // The buffer is sized in device pixels: a widget of 100 by 50 at ratio 2 gets an image of
        // 200 by 100. Setting the ratio on the image keeps drawing in widget coordinates.
        const qreal ratio = widget.devicePixelRatioF();
        m_image = QImage(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(ratio);
        m_image.fill(Qt::transparent);
    }
    ~AlphaBuffer()
    {
        // At alpha 0 the drawing is made but not laid over the widget.
        if (m_image.isNull() || !(m_alpha > 0))
            return;
        QPainter painter(&m_widget);
        painter.setOpacity(m_alpha);
        painter.drawImage(QPoint(0, 0), m_image);
    }
    AlphaBuffer(const AlphaBuffer&) = delete;
    AlphaBuffer& operator=(const AlphaBuffer&) = delete;
    QPaintDevice* device() { return m_image.isNull() ? static_cast<QPaintDevice*>(&m_widget) : &m_image; }

private:
    QWidget& m_widget;
    CGFloat m_alpha;
    QImage m_image;
};

} // namespace

void NSView::paintEvent(QPaintEvent* event)
{
    // Cleared before drawing, so that a setNeedsDisplay made from within drawRect is not lost.
    m_needsDisplay = false;
    // Has to be declared before the painter. Locals go in reverse order, so the painter ends
    // first, and then the buffer's destructor can open its own painter and lay the finished image
    // over the widget.
    AlphaBuffer buffer(*this, m_alpha);
    QPainter painter(buffer.device());
    const CGFloat height = this->height();
    CGContextCurrentScope scope(painter, height);
    CGContext& context = *scope.context();
    context.saveGState();
    // The context is y-up, so a flipped view gets it turned over: at height 100 a y of 10 becomes
    // 90 from the bottom, which is 10 below the top.
    if (isFlipped()) {
        context.translateCTM(0, height);
        context.scaleCTM(1, -1);
    }
    const CGPoint shownOrigin = qtShownRect().origin;
    // Brings the corner of the shown rect to the widget's corner, so drawRect works in bounds
    // coordinates even when scrolled or partly covered.
    context.translateCTM(-shownOrigin.x, -shownOrigin.y);
    drawRect(boundsRectFromQt(QRectF(event->rect())));
    // Drops the flip and the shift together; the layer below needs the shift again but not the
    // flip.
    context.restoreGState();
    if (m_layer) {
        // The layer tree over the view's own drawing, in the layer's y-up coordinates (a
        // flipped view's layer places its sublayers from the top itself).
        context.translateCTM(-shownOrigin.x, -shownOrigin.y);
        m_layer->renderInContext(context);
    }
}

// --- Layers

void NSView::setWantsLayer(bool wantsLayer)
{
    if (wantsLayer == m_wantsLayer)
        return;
    m_wantsLayer = wantsLayer;
    // A layer given earlier through setLayer is kept instead of being replaced by a default one.
    if (wantsLayer && !m_layer)
        setLayer(makeBackingLayer());
    setNeedsDisplay(true);
}

std::shared_ptr<CALayer> NSView::makeBackingLayer()
{
    return CALayer::layer();
}

void NSView::setLayer(std::shared_ptr<CALayer> layer)
{
    if (layer == m_layer)
        return;
    // The old layer may live on with another owner, and its changes must no longer repaint this
    // view.
    if (m_layer)
        m_layer->setHostNeedsDisplayHandler(nullptr);
    m_layer = std::move(layer);
    if (m_layer) {
        syncLayerGeometry();
        // Changes in the tree and animation steps repaint the view, coalesced by Qt.
        QPointer<NSView> self(this);
        // The layer is shared and keeps this handler, so it captures a guarded pointer: once the
        // view is gone the call does nothing.
        m_layer->setHostNeedsDisplayHandler([self] {
            if (self)
                self->update();
        });
    }
    setNeedsDisplay(true);
}

void NSView::syncLayerGeometry()
{
    if (!m_layer)
        return;
    // The backing layer follows the view at once: its geometry never animates.
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    // With the anchor at the layer's corner, its position is simply the frame's origin; any other
    // anchor would shift it by part of its size.
    m_layer->setAnchorPoint(CGPointZero);
    m_layer->setBounds(bounds());
    m_layer->setPosition(m_frame.origin);
    m_layer->setGeometryFlipped(isFlipped());
    CATransaction::commit();
}

// --- Events

NSMenu* NSView::menuForEvent(const NSEvent&)
{
    return m_menu;
}

void NSView::setContextMenuPresenter(ContextMenuPresenter presenter)
{
    contextMenuPresenter() = std::move(presenter);
}

// The menu is shown if there is both a menu for the event and a presenter to show it; otherwise
// the event takes the usual way through NSResponder.
void NSView::rightMouseDown(const NSEvent& event)
{
    if (NSMenu* menu = menuForEvent(event); menu && contextMenuPresenter()) {
        contextMenuPresenter()(menu, event, this);
        return;
    }
    NSResponder::rightMouseDown(event);
}

void NSView::addTrackingArea(std::shared_ptr<NSTrackingArea> area)
{
    if (!area)
        return;
    // Entered as already inside, so a first move within the area reports no entry, while a first
    // move outside it reports an exit.
    if (area->options() & NSTrackingAssumeInside)
        m_areasInside.push_back(area.get());
    m_trackingAreas.push_back(std::move(area));
    // Without mouse tracking Qt sends moves just while a button is held, and entering or leaving
    // an area would go unnoticed.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, true);
}

// Leaves both lists, since m_areasInside holds plain pointers to areas owned by m_trackingAreas.
// The owner gets no exit event for it.
void NSView::removeTrackingArea(const NSTrackingArea* area)
{
    std::erase(m_areasInside, area);
    std::erase_if(m_trackingAreas, [area](const auto& kept) { return kept.get() == area; });
}

// Compares where the pointer is with m_areasInside and tells the owners about the differences.
// leaveEvent passes no event and left as true, which puts every area outside; the exit events then
// carry a zero location and no modifiers.
void NSView::updateTrackedAreas(const NSEvent* event, bool left)
{
    if (m_trackingAreas.empty())
        return;
    const CGPoint point = event ? event->locationInView(this) : CGPointZero;
    const NSInteger windowNumber = m_window ? m_window->windowNumber() : 0;
    const CGPoint location = event ? event->locationInWindow() : CGPointZero;
    const NSEventModifierFlags flags = event ? event->modifierFlags() : NSEventModifierFlags{};
    const bool dragging =
        event && (event->type() == NSEventType::LeftMouseDragged || event->type() == NSEventType::RightMouseDragged);
    // A copy: an owner may add or remove areas while it is told.
    const auto areas = m_trackingAreas;
    for (const auto& area : areas) {
        // A skipped area keeps its old state, so a border crossed during the drag is reported with
        // the first plain move after it.
        if (dragging && !(area->options() & NSTrackingEnabledDuringMouseDrag))
            continue;
        // With this option the area's own rect is ignored and the area follows scrolling and
        // clipping by itself.
        const CGRect rect = (area->options() & NSTrackingInVisibleRect) ? visibleRect() : area->rect();
        const bool inside = !left && CGRectContainsPoint(rect, point);
        const bool wasInside = std::find(m_areasInside.begin(), m_areasInside.end(), area.get()) != m_areasInside.end();
        NSResponder* owner = area->owner();
        if (inside != wasInside) {
            // The state is updated before the owner is told, and also when there is no owner or no
            // wish for crossings, so each crossing is seen once.
            if (inside)
                m_areasInside.push_back(area.get());
            else
                std::erase(m_areasInside, area.get());
            if (owner && (area->options() & NSTrackingMouseEnteredAndExited)) {
                const NSEvent crossing =
                    NSEvent::trackingEvent(inside ? NSEventType::MouseEntered : NSEventType::MouseExited, location,
                                           flags, windowNumber, area.get());
                inside ? owner->mouseEntered(crossing) : owner->mouseExited(crossing);
            }
        }
        // The move that enters an area is also delivered as a move, after the entry.
        if (inside && owner && event && !dragging && (area->options() & NSTrackingMouseMoved))
            owner->mouseMoved(*event);
    }
}

namespace {

NSEventType pressType(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return NSEventType::LeftMouseDown;
    case Qt::RightButton: return NSEventType::RightMouseDown;
    default: return NSEventType::OtherMouseDown;
    }
}

NSEventType releaseType(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return NSEventType::LeftMouseUp;
    case Qt::RightButton: return NSEventType::RightMouseUp;
    default: return NSEventType::OtherMouseUp;
    }
}

// A drag with several buttons held counts as one of the left button first, then the right.
NSEventType dragType(Qt::MouseButtons buttons)
{
    if (buttons & Qt::LeftButton)
        return NSEventType::LeftMouseDragged;
    if (buttons & Qt::RightButton)
        return NSEventType::RightMouseDragged;
    return NSEventType::OtherMouseDragged;
}

} // namespace

void NSView::mousePressEvent(QMouseEvent* event)
{
    // Accepting makes this widget receive the moves and the release that follow; Qt would
    // otherwise offer the press to the parent widget.
    event->accept();
    // Two steps: from the widget's pixels to the bounds, then up the superviews to the window's
    // coordinates, which the event carries.
    const CGPoint location = convertPointToView(boundsPointFromQt(event->position()), nullptr);
    auto nsEvent = NSEvent::mouseEventWithType(
        pressType(event->button()), location, NSEventQt::modifierFlags(event->modifiers()), event->timestamp() / 1000.0,
        m_window ? m_window->windowNumber() : 0,
        NSEventQt::clickCountForPress(event->button(), event->globalPosition(), event->timestamp()));
    // Kept for mouseReleaseEvent, because the count is worked out at the press.
    m_pressClickCount = nsEvent->clickCount();
    // Done before the dispatch, so that the press is handled with the view already first
    // responder. Other buttons leave the first responder alone.
    if (m_window && event->button() == Qt::LeftButton && acceptsFirstResponder())
        m_window->makeFirstResponder(this);
    dispatchEvent(*nsEvent);
}

void NSView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second press of a double click as its own event; ours counts clicks itself.
    mousePressEvent(event);
}

void NSView::mouseMoveEvent(QMouseEvent* event)
{
    const CGPoint location = convertPointToView(boundsPointFromQt(event->position()), nullptr);
    // A move has no button of its own; buttons() tells which are held down, and any of them makes
    // it a drag.
    const bool dragging = event->buttons() != Qt::NoButton;
    auto nsEvent = NSEvent::mouseEventWithType(dragging ? dragType(event->buttons()) : NSEventType::MouseMoved,
                                               location, NSEventQt::modifierFlags(event->modifiers()),
                                               event->timestamp() / 1000.0, m_window ? m_window->windowNumber() : 0, 0);
    // Runs for drags as well; areas that do not want them are sorted out inside.
    updateTrackedAreas(&*nsEvent, false);
    if (dragging) {
        event->accept();
        dispatchEvent(*nsEvent);
    } else {
        // Moves without a button pass on to the superviews' tracking areas.
        event->ignore();
    }
}

void NSView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const CGPoint location = convertPointToView(boundsPointFromQt(event->position()), nullptr);
    // A release carries the click count of its press, as the platform's does.
    auto nsEvent = NSEvent::mouseEventWithType(
        releaseType(event->button()), location, NSEventQt::modifierFlags(event->modifiers()),
        event->timestamp() / 1000.0, m_window ? m_window->windowNumber() : 0, m_pressClickCount);
    dispatchEvent(*nsEvent);
}

void NSView::leaveEvent(QEvent* event)
{
    updateTrackedAreas(nullptr, true);
    QWidget::leaveEvent(event);
}

void NSView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    const CGPoint location = convertPointToView(boundsPointFromQt(event->position()), nullptr);
    // Devices such as touchpads give pixel deltas. A plain wheel gives angles, with 120 for one
    // notch, so 240 becomes 2 lines of scrolling rather than pixels.
    const bool precise = !event->pixelDelta().isNull();
    const QPointF delta = precise ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 120.0;
    scrollWheel(NSEvent::scrollEvent(location, NSEventQt::modifierFlags(event->modifiers()),
                                     m_window ? m_window->windowNumber() : 0, delta.x(), delta.y(), precise));
}

void NSView::keyPressEvent(QKeyEvent* event)
{
    // Accepted whatever keyDown does with it, as an unaccepted key would also travel up the parent
    // widgets and be handled a second time besides the responder chain.
    event->accept();
    keyDown(NSEventQt::keyEvent(*event, NSEventType::KeyDown, m_window ? m_window->windowNumber() : 0));
}

void NSView::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
    keyUp(NSEventQt::keyEvent(*event, NSEventType::KeyUp, m_window ? m_window->windowNumber() : 0));
}

void NSView::focusInEvent(QFocusEvent* event)
{
    // Focus can come from Qt itself, without makeFirstResponder, so the window is told here.
    if (m_window)
        m_window->viewGotFocus(this);
    QWidget::focusInEvent(event);
}

void NSView::resizeEvent(QResizeEvent* event)
{
    // Adopts just the changes that come from outside, such as a resized parent or a Qt layout; the
    // view's own are already in m_frame.
    if (!m_settingQtGeometry)
        adoptQtGeometry();
    QWidget::resizeEvent(event);
}

void NSView::moveEvent(QMoveEvent* event)
{
    if (!m_settingQtGeometry)
        adoptQtGeometry();
    QWidget::moveEvent(event);
}

// --- Drag destination

void NSView::registerForDraggedTypes(const std::vector<std::string>& types)
{
    // Types add up over several calls, and one registered before is not listed twice.
    for (const std::string& type : types) {
        if (std::find(m_draggedTypes.begin(), m_draggedTypes.end(), type) == m_draggedTypes.end())
            m_draggedTypes.push_back(type);
    }
    setAcceptDrops(!m_draggedTypes.empty());
}

void NSView::unregisterDraggedTypes()
{
    m_draggedTypes.clear();
    setAcceptDrops(false);
}

NSDragOperation NSView::draggingEntered(const NSDraggingInfo&)
{
    return NSDragOperationNone;
}

NSDragOperation NSView::draggingUpdated(const NSDraggingInfo&)
{
    // A subclass that overrides just draggingEntered thus gets the same answer for the whole drag.
    return m_drag->enteredOperation;
}

void NSView::draggingExited(const NSDraggingInfo*) {}

bool NSView::prepareForDragOperation(const NSDraggingInfo&)
{
    // Agrees by default, so overriding performDragOperation is enough to take a drop.
    return true;
}

bool NSView::performDragOperation(const NSDraggingInfo&)
{
    return false;
}

void NSView::concludeDragOperation(const NSDraggingInfo&) {}

void NSView::draggingEnded(const NSDraggingInfo&) {}

bool NSView::acceptsDrag(const QMimeData* data) const
{
    if (!data || m_draggedTypes.empty())
        return false;
    // Built just to reuse the type matching of NSDraggingInfo; its location, operations and window
    // are not needed for that.
    const NSDraggingInfo probe(data, {}, NSDragOperationNone, nullptr);
    return probe.availableTypeFromArray(m_draggedTypes).has_value();
}

namespace {

// Gives the drag callbacks a location in window coordinates, like the mouse events. The source is
// null when the drag comes from another application or from an object that is no NSObject.
NSDraggingInfo draggingInfo(const NSView& view, const QDropEvent& event)
{
    const CGPoint location = view.convertPointToView(view.boundsPointFromQt(event.position()), nullptr);
    return NSDraggingInfo(event.mimeData(), location, dragOperationMask(event.possibleActions()), view.window(),
                          dynamic_cast<NSObject*>(event.source()));
}

} // namespace

void NSView::dragEnterEvent(QDragEnterEvent* event)
{
    // Reset before the type check, so that a refused drag does not inherit the answer given to an
    // earlier one.
    m_drag->enteredOperation = NSDragOperationNone;
    if (!acceptsDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    const NSDragOperation operation = draggingEntered(draggingInfo(*this, *event));
    m_drag->enteredOperation = operation;
    // Accepted even when refused for now: Qt stops sending moves to a widget that ignores the
    // entry, and the platform keeps asking draggingUpdated.
    event->setDropAction(qtDropAction(operation));
    event->accept();
}

void NSView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!acceptsDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    const NSDragOperation operation = draggingUpdated(draggingInfo(*this, *event));
    // The refusal holds for this position; the next move asks draggingUpdated again.
    if (operation == NSDragOperationNone) {
        event->ignore();
        return;
    }
    event->setDropAction(qtDropAction(operation));
    event->accept();
}

void NSView::dragLeaveEvent(QDragLeaveEvent* event)
{
    // Qt's leave event carries no data or position, so there is no info to pass on, and overrides
    // have to cope with null.
    draggingExited(nullptr);
    event->accept();
}

void NSView::dropEvent(QDropEvent* event)
{
    if (!acceptsDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    const NSDraggingInfo info = draggingInfo(*this, *event);
    // performDragOperation runs after prepareForDragOperation has agreed, and
    // concludeDragOperation just after a success. draggingEnded follows in either case.
    const bool done = prepareForDragOperation(info) && performDragOperation(info);
    if (done) {
        concludeDragOperation(info);
        // The source learns from this action what became of its data. Copy is the fallback for a
        // view that refused the entry but took the drop after a later draggingUpdated.
        event->setDropAction(qtDropAction(m_drag->enteredOperation != NSDragOperationNone ? m_drag->enteredOperation
                                                                                          : NSDragOperationCopy));
        event->accept();
    } else {
        event->ignore();
    }
    draggingEnded(info);
}
