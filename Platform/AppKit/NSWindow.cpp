/*
 * Presents a top-level Qt widget as a platform window whose frame is in y-up screen coordinates.
 * Frames set from code end in setQtFrame, which applies the geometry, lays out toolbar and
 * content, and then reports a new size; changes made by the desktop arrive in resizeEvent and
 * moveEvent. The m_applyingFrame flag keeps those handlers quiet while setQtFrame is at work. Keys
 * go to the first responder, which is kept in step with Qt's focus, while other events sent
 * through sendEvent go to the view under their location.
 */
#include "Platform/AppKit/NSWindow.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSAppearance.h"
#include "Platform/AppKit/NSEvent+Qt.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSUserDefaults.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

// Numbers count up from 1 and are not reused when a window goes.
NSInteger nextWindowNumber()
{
    static NSInteger number = 0;
    return ++number;
}

// The primary screen's geometry in Qt's coordinates; Qt's top-left corner of the virtual
// desktop is the primary screen's top-left, the platform's origin its bottom-left.
QRect primaryScreenGeometry()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

// The top edge is measured down from the primary screen's lower edge: on a 1920 by 1080 screen at
// the origin, a frame at (100, 200) of 400 by 300 gets the top 1080 - 200 - 300 = 580. Negative
// sizes become 0.
QRect qtScreenRect(CGRect frame)
{
    const QRect primary = primaryScreenGeometry();
    const double bottom = primary.y() + primary.height();
    const int left = static_cast<int>(std::lround(frame.origin.x));
    const int top = static_cast<int>(std::lround(bottom - frame.origin.y - frame.size.height));
    const int width = std::max(0, static_cast<int>(std::lround(frame.size.width)));
    const int height = std::max(0, static_cast<int>(std::lround(frame.size.height)));
    return {left, top, width, height};
}

CGRect yUpScreenRect(const QRect& rect)
{
    const QRect primary = primaryScreenGeometry();
    // Computed as y plus height because QRect::bottom() is one pixel less. This undoes
    // qtScreenRect: a top of 580 with a height of 300 gives y = 1080 - 580 - 300 = 200.
    const double bottom = primary.y() + primary.height();
    return CGRectMake(rect.x(), bottom - rect.y() - rect.height(), rect.width(), rect.height());
}

std::string autosaveKey(const std::string& name)
{
    return "NSWindow Frame " + name;
}

} // namespace

NSWindow::NSWindow(CGRect contentRect, NSWindowStyleMask style, NSBackingStoreType, bool)
    : QWidget(nullptr, Qt::Window), m_windowNumber(nextWindowNumber()), m_styleMask(style)
{
    // Closing a window never ends the program by itself, as on the platform.
    setAttribute(Qt::WA_QuitOnClose, false);
    NSApplication::sharedApplication()->windowCreated(this);
    applyStyle();
    // The content view has to exist before setQtFrame, whose layout then gives it its size.
    setContentView(new NSView(CGRectMake(0, 0, contentRect.size.width, contentRect.size.height)));
    setQtFrame(frameRectForContentRect(contentRect));
    // A new window counts as closed until it is ordered front, so calling close() on one that was
    // never shown tells nobody.
    m_closed = true;
    // Every window hears of every focus change in the program; only a view of this window may
    // become its first responder. Taking one of another window (or of a popover) would send this
    // window's keys and menu actions there once the desktop activates it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // A plain Qt widget inside a view, such as an editor, counts for the nearest view above
        // it. The search ends at that view even when it belongs to another window.
        for (QWidget* widget = now; widget && widget != this; widget = widget->parentWidget()) {
            if (auto* view = dynamic_cast<NSView*>(widget)) {
                if (view->window() == this)
                    viewGotFocus(view);
                return;
            }
        }
    });
}

NSWindow::~NSWindow()
{
    // A running animation calls setQtFrame at each step, so it has to end before the content view
    // is deleted.
    if (m_frameAnimation)
        m_frameAnimation->stop();
    // Deleted here and not with the other child widgets by QWidget's destructor, so that the view
    // goes while the application still lists its window.
    delete m_contentView;
    NSApplication::sharedApplication()->windowDestroyed(this);
}

std::string NSWindow::title() const
{
    return windowTitle().toStdString();
}

void NSWindow::setTitle(const std::string& title)
{
    setWindowTitle(QString::fromStdString(title));
}

void NSWindow::setStyleMask(NSWindowStyleMask style)
{
    if (style == m_styleMask)
        return;
    m_styleMask = style;
    const bool visible = QWidget::isVisible();
    applyStyle();
    // Qt hides a window whose flags change.
    if (visible)
        show();
}

void NSWindow::setLevel(NSWindowLevel level)
{
    if (level == m_level)
        return;
    m_level = level;
    // Read before applyStyle, which hides the window by changing its flags; a window that was
    // hidden stays so.
    const bool visible = QWidget::isVisible();
    applyStyle();
    if (visible)
        show();
}

void NSWindow::setAppearance(std::shared_ptr<NSAppearance> appearance)
{
    m_appearance = std::move(appearance);
    NSAppearance::apply(m_appearance, *this);
    update();
}

void NSWindow::applyStyle()
{
    Qt::WindowFlags flags = (m_styleMask & NSWindowStyleMaskUtilityWindow) ? Qt::Tool : Qt::Window;
    if (m_styleMask == NSWindowStyleMaskBorderless) {
        flags |= Qt::FramelessWindowHint;
    } else {
        // CustomizeWindowHint turns off Qt's default title bar hints, so the window asks for just
        // the buttons that the mask names.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (m_styleMask & NSWindowStyleMaskClosable)
            flags |= Qt::WindowCloseButtonHint;
        if (m_styleMask & NSWindowStyleMaskMiniaturizable)
            flags |= Qt::WindowMinimizeButtonHint;
        if (m_styleMask & NSWindowStyleMaskResizable)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    // Levels above normal all map to this one hint, so Qt is told nothing of their order among
    // themselves.
    if (m_level > NSNormalWindowLevel)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    applySizeLimits();
}

void NSWindow::applySizeLimits()
{
    const int toolbarHeight = this->toolbarHeight();
    if (!(m_styleMask & NSWindowStyleMaskResizable) && m_styleMask != NSWindowStyleMaskBorderless) {
        // Only code changes the size of a window the user may not resize.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // Pins both limits to the current size, so the content's minimum and maximum play no part
        // for such a window. setQtFrame pins a new size when code changes it.
        setFixedSize(size());
        return;
    }
    // Limits are given for the content but set on the whole window, so heights add the toolbar: a
    // minimum of 200.5 with a toolbar of 40 gives 201 + 40 = 241.
    const auto limit = [](CGFloat value, int extra) {
        return value <= 0 ? extra : static_cast<int>(std::min<double>(std::ceil(value) + extra, QWIDGETSIZE_MAX));
    };
    setMinimumSize(limit(m_contentMinSize.width, 0), limit(m_contentMinSize.height, toolbarHeight));
    // A maximum of zero or less means no limit. It is tested here because the helper would turn it
    // into a window no larger than its toolbar.
    const int maxWidth = m_contentMaxSize.width > 0 ? limit(m_contentMaxSize.width, 0) : QWIDGETSIZE_MAX;
    const int maxHeight = m_contentMaxSize.height > 0 ? limit(m_contentMaxSize.height, toolbarHeight) : QWIDGETSIZE_MAX;
    setMaximumSize(maxWidth, maxHeight);
}

// --- Geometry

CGRect NSWindow::frame() const
{
    // Qt's geometry() leaves out the desktop's title bar and borders, so this frame covers the
    // toolbar and the content only.
    return yUpScreenRect(geometry());
}

int NSWindow::toolbarHeight() const
{
    if (!m_toolbarView)
        return 0;
    // The hint is held within the widget's own limits: 60 with a maximum of 48 gives 48, and -1,
    // Qt's answer for no hint, gives the minimum height.
    const int hint = m_toolbarView->sizeHint().height();
    return std::max(0, std::clamp(hint, m_toolbarView->minimumHeight(), m_toolbarView->maximumHeight()));
}

CGRect NSWindow::contentRectForFrameRect(CGRect frame) const
{
    // The toolbar is at the top and y points up, so only the height changes and the origin stays:
    // 600 with a toolbar of 40 leaves 560. A frame shorter than its toolbar has content of height
    // 0.
    frame.size.height = std::max<CGFloat>(0, frame.size.height - toolbarHeight());
    return frame;
}

CGRect NSWindow::frameRectForContentRect(CGRect content) const
{
    content.size.height += toolbarHeight();
    return content;
}

void NSWindow::setQtFrame(CGRect frame)
{
    const QRect target = qtScreenRect(frame);
    // Qt may send the resize and move events from inside these calls. The handlers return early on
    // this flag, so layout and reports wait until size and place are both set.
    m_applyingFrame = true;
    if (!(m_styleMask & NSWindowStyleMaskResizable) && m_styleMask != NSWindowStyleMaskBorderless) {
        // The size is pinned, and setGeometry would be held to the old limits, so the pin itself
        // has to move.
        setFixedSize(target.size());
        move(target.topLeft());
    } else {
        setGeometry(target);
    }
    m_applyingFrame = false;
    layoutContent();
    frameChanged();
}

void NSWindow::setFrame(CGRect frame, bool, bool animate)
{
    // A running animation is stopped first, or its next step would overwrite the new frame. The
    // window stays where the last step put it, and a new animation starts from there. stop() does
    // not emit finished, so the object is released here.
    if (m_frameAnimation) {
        m_frameAnimation->stop();
        m_frameAnimation->deleteLater();
        m_frameAnimation = nullptr;
    }
    if (!animate || !QWidget::isVisible()) {
        setQtFrame(frame);
        return;
    }
    auto* animation = new QVariantAnimation(this);
    m_frameAnimation = animation;
    const CGRect start = this->frame();
    animation->setStartValue(QRectF(start.origin.x, start.origin.y, start.size.width, start.size.height));
    animation->setEndValue(QRectF(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height));
    animation->setDuration(static_cast<int>(std::lround(animationResizeTime(frame) * 1000)));
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    // The rectangle holds y-up values all the way and is converted only in setQtFrame. Each step
    // therefore lays out the content and reports the new size as any other frame change does.
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const QRectF rect = value.toRectF();
        setQtFrame(CGRectMake(rect.x(), rect.y(), rect.width(), rect.height()));
    });
    connect(animation, &QVariantAnimation::finished, this, [this, animation, frame] {
        setQtFrame(frame);
        // The call above can reach the delegate, which may start another animation; the pointer is
        // cleared only if it still means this one.
        if (m_frameAnimation == animation)
            m_frameAnimation = nullptr;
        animation->deleteLater();
    });
    animation->start();
}

void NSWindow::setFrameOrigin(CGPoint origin)
{
    setFrame({origin, frame().size});
}

void NSWindow::setContentSize(CGSize size)
{
    const CGRect current = frame();
    CGRect content = contentRectForFrameRect(current);
    // The top edge stays where it is, as the platform keeps it.
    const CGFloat top = CGRectGetMaxY(current);
    content.size = size;
    CGRect target = frameRectForContentRect(content);
    // With a toolbar of 40, a frame at y 200 and 540 high has its top at 740. A content height of
    // 600 makes the frame 640 high, so y becomes 100.
    target.origin.y = top - target.size.height;
    setFrame(target);
}

void NSWindow::setContentMinSize(CGSize size)
{
    m_contentMinSize = size;
    applySizeLimits();
}

void NSWindow::setContentMaxSize(CGSize size)
{
    m_contentMaxSize = size;
    applySizeLimits();
}

void NSWindow::center()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QRect current = geometry();
    // A window wider than the available area overhangs both sides equally, while a taller one
    // keeps its top edge in view. With 1000 available and a height of 400, the window starts 600 /
    // 3 = 200 below the top.
    const int x = available.x() + (available.width() - current.width()) / 2;
    // A little above the middle: a third of the free space above, two thirds below.
    const int y = available.y() + std::max(0, (available.height() - current.height()) / 3);
    setFrame(yUpScreenRect(QRect(x, y, current.width(), current.height())));
}

double NSWindow::animationResizeTime(CGRect) const
{
    return 0.2;
}

CGFloat NSWindow::backingScaleFactor() const
{
    return devicePixelRatioF();
}

void NSWindow::layoutContent()
{
    const int toolbarHeight = this->toolbarHeight();
    if (m_toolbarView)
        m_toolbarView->setGeometry(0, 0, width(), toolbarHeight);
    // The toolbar is placed in Qt's coordinates, with y down, but the content view's frame has y
    // up. Its origin (0, 0) is the window's lower left corner, and the reduced height leaves the
    // toolbar's strip free above it.
    if (m_contentView)
        m_contentView->setFrame(CGRectMake(0, 0, width(), std::max(0, height() - toolbarHeight)));
}

void NSWindow::frameChanged()
{
    if (!m_autosaveName.empty())
        saveFrameUsingName(m_autosaveName);
    // The size is read back from Qt, so it is the one in force after the limits. A change of place
    // alone ends here without a resize notice.
    const CGSize size = frame().size;
    if (size == m_notifiedSize)
        return;
    // Stored before anyone is told, so a delegate that sets the same size again from its callback
    // causes no second notice.
    m_notifiedSize = size;
    if (NSWindowDelegate* delegate = m_delegate.get())
        delegate->windowDidResize(this);
    NSNotificationCenter::defaultCenter()->postNotificationName(NSWindowDidResizeNotification, this);
}

bool NSWindow::setFrameAutosaveName(const std::string& name)
{
    if (!name.empty()) {
        // A name belongs to one window at a time, since two would overwrite each other's saved
        // frame. An empty name skips this test and just ends the saving.
        for (NSWindow* window : NSApplication::sharedApplication()->windows()) {
            if (window != this && window->m_autosaveName == name)
                return false;
        }
    }
    // Cleared while the saved frame is applied, because frameChanged would otherwise save the
    // window under its former name.
    m_autosaveName.clear();
    if (!name.empty())
        setFrameUsingName(name);
    m_autosaveName = name;
    if (!name.empty())
        saveFrameUsingName(name);
    return true;
}

void NSWindow::saveFrameUsingName(const std::string& name) const
{
    const CGRect frame = this->frame();
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const CGRect screenFrame = screen ? yUpScreenRect(screen->availableGeometry()) : CGRectZero;
    std::ostringstream text;
    // Eight whole numbers: the frame, then the screen's available area. setFrameUsingName reads
    // back the first four.
    for (CGFloat value : {frame.origin.x, frame.origin.y, frame.size.width, frame.size.height, screenFrame.origin.x,
                          screenFrame.origin.y, screenFrame.size.width, screenFrame.size.height})
        text << std::lround(value) << ' ';
    const std::string value = text.str();
    auto defaults = NSUserDefaults::standardUserDefaults();
    // This runs on each step of a move or resize, so the defaults are written only when the text
    // differs.
    if (defaults->stringForKey(autosaveKey(name)) != value)
        defaults->setObject(NSObjectValue(value), autosaveKey(name));
}

bool NSWindow::setFrameUsingName(const std::string& name)
{
    const auto saved = NSUserDefaults::standardUserDefaults()->stringForKey(autosaveKey(name));
    if (!saved)
        return false;
    std::istringstream text(*saved);
    double x = 0, y = 0, width = 0, height = 0;
    // Text that does not parse, or an empty size, leaves the window as it is and counts as nothing
    // saved.
    if (!(text >> x >> y >> width >> height) || width <= 0 || height <= 0 || !std::isfinite(x) || !std::isfinite(y))
        return false;
    if (!(m_styleMask & NSWindowStyleMaskResizable)) {
        // Only the place of a window of fixed size is taken.
        const CGRect current = frame();
        // Keeps the saved top edge: saved y 200 and height 300 with a current height of 250 gives
        // y = 250, and the top stays at 500.
        y = y + height - current.size.height;
        width = current.size.width;
        height = current.size.height;
    }
    CGRect frame = CGRectMake(x, y, width, height);
    // A frame saved on a screen that has gone would put the window out of reach: it comes back
    // on the main screen, at the same size.
    const auto screens = NSScreen::screens();
    // Any overlap with a screen counts, however small. With no screens to compare against, the
    // frame is taken as saved.
    const bool reachable = screens.empty() || std::any_of(screens.begin(), screens.end(), [&](const auto& screen) {
                               return CGRectIntersectsRect(screen->frame(), frame);
                           });
    if (!reachable) {
        const CGRect visible = screens.front()->visibleFrame();
        frame.origin = CGPointMake(visible.origin.x + (visible.size.width - width) * 0.5,
                                   visible.origin.y + (visible.size.height - height) * 0.5);
    }
    setFrame(frame);
    return true;
}

// --- Content

void NSWindow::setContentView(NSView* view)
{
    if (view == m_contentView)
        return;
    if (NSView* old = m_contentView) {
        // The old content view leaves as any removed view does.
        old->removeFromSuperview();
    }
    m_contentView = view;
    if (!view)
        return;
    // The view must leave its former place before it is taken over, so that just one owner is left
    // to delete it.
    if (view->m_superview)
        view->m_superview->detach(view);
    // The other window deletes its content view in its destructor, so it has to forget a view that
    // now belongs here.
    if (view->m_window && view->m_window != this && view->m_window->m_contentView == view)
        view->m_window->m_contentView = nullptr;
    if (view->parentWidget() != this)
        view->setParent(this);
    view->linkNextResponder(this);
    view->setWindowRecursively(this);
    layoutContent();
    // Qt hides a widget when its parent changes, so the view is shown again unless it was hidden
    // on purpose.
    view->setVisible(!view->isHidden());
    // Puts the content beneath the toolbar and the window's other child widgets.
    view->lower();
}

void NSWindow::setToolbarView(QWidget* view)
{
    if (view == m_toolbarView)
        return;
    // Measured while the old toolbar is still in place, since toolbarHeight depends on it. Adding
    // a toolbar of 40 to content of 400 makes the frame 440 high; the lower edge stays and the top
    // rises.
    const CGRect content = contentRectForFrameRect(frame());
    // The window owns its toolbar view, so a replaced one is deleted and must not be used
    // afterwards. Passing null just removes it.
    delete m_toolbarView;
    m_toolbarView = view;
    if (view) {
        view->setParent(this);
        view->show();
    }
    applySizeLimits();
    // The content keeps its size; the window grows or shrinks by the toolbar.
    setFrame(frameRectForContentRect(content));
}

// --- Ordering and closing

void NSWindow::orderFront(NSObject*)
{
    // From here on, close() has something to report again.
    m_closed = false;
    show();
    raise();
}

void NSWindow::orderFrontRegardless()
{
    orderFront(nullptr);
}

void NSWindow::makeKeyAndOrderFront(NSObject* sender)
{
    orderFront(sender);
    makeKeyWindow();
}

void NSWindow::makeKeyWindow()
{
    if (!canBecomeKeyWindow())
        return;
    activateWindow();
    // The application is told at once, without waiting for the desktop's activation event, which
    // comes later through event().
    NSApplication::sharedApplication()->windowBecameKey(this);
}

void NSWindow::makeMainWindow()
{
    NSApplication::sharedApplication()->windowBecameMain(this);
}

bool NSWindow::isKeyWindow() const
{
    return NSApplication::sharedApplication()->keyWindow() == this;
}

bool NSWindow::isMainWindow() const
{
    return NSApplication::sharedApplication()->mainWindow() == this;
}

bool NSWindow::canBecomeKeyWindow() const
{
    return m_styleMask != NSWindowStyleMaskBorderless;
}

bool NSWindow::canBecomeMainWindow() const
{
    return (m_styleMask & NSWindowStyleMaskTitled) && !(m_styleMask & NSWindowStyleMaskUtilityWindow);
}

void NSWindow::orderOut(NSObject*)
{
    // Only hides: the delegate is not asked or told and m_closed stays as it was, so closing the
    // window later still sends its notices.
    hide();
    NSApplication::sharedApplication()->windowResignedKey(this);
}

void NSWindow::performClose(NSObject*)
{
    NSWindowDelegate* delegate = m_delegate.get();
    // The delegate is asked only when the style has a close button; a missing button or a refusal
    // gives a beep and leaves the window open.
    if (!(m_styleMask & NSWindowStyleMaskClosable) || (delegate && !delegate->windowShouldClose(this))) {
        NSApplication::sharedApplication()->beep();
        return;
    }
    close();
}

void NSWindow::close()
{
    // Both tests are needed: a window taken away by orderOut is hidden but not closed, and closing
    // it must still tell the delegate.
    if (m_closed && !QWidget::isVisible())
        return;
    m_closed = true;
    if (NSWindowDelegate* delegate = m_delegate.get())
        delegate->windowWillClose(this);
    NSNotificationCenter::defaultCenter()->postNotificationName(NSWindowWillCloseNotification, this);
    if (!m_autosaveName.empty())
        saveFrameUsingName(m_autosaveName);
    hide();
    NSApplication::sharedApplication()->windowResignedKey(this);
}

void NSWindow::closeEvent(QCloseEvent* event)
{
    // The desktop's close button: a user's close, which the delegate may refuse.
    NSWindowDelegate* delegate = m_delegate.get();
    if (delegate && !delegate->windowShouldClose(this)) {
        event->ignore();
        return;
    }
    event->accept();
    // The delegate has already agreed, so this goes to close() and not to performClose, which
    // would ask it again.
    close();
}

// --- Responders

NSResponder* NSWindow::firstResponder() const
{
    // The responder is held weakly, so once it is destroyed the window itself answers. The result
    // is never null.
    NSResponder* responder = m_firstResponder.get();
    return responder ? responder : const_cast<NSWindow*>(this);
}

bool NSWindow::makeFirstResponder(NSResponder* responder)
{
    // The window as its own first responder is stored as null, so passing the window or null means
    // the same.
    if (responder == this)
        responder = nullptr;
    NSResponder* current = m_firstResponder.get();
    if (responder && responder == current)
        return true;
    if (!responder && !current)
        return true;
    // The current responder is asked before anything changes; if it refuses, the focus and the
    // first responder stay as they were.
    if (current && !current->resignFirstResponder())
        return false;
    m_firstResponder.reset();
    // A responder that refuses leaves the window first responder; the answer is still yes.
    if (responder && responder->acceptsFirstResponder() && responder->becomeFirstResponder())
        m_firstResponder.reset(responder);
    // Qt's focus follows the result. A view of this window takes it, and the focus change that
    // comes back finds the view already recorded. Otherwise the focus is cleared, so that no child
    // widget goes on taking the keys.
    auto* view = dynamic_cast<NSView*>(m_firstResponder.get());
    if (view && view->m_window == this) {
        view->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* focused = focusWidget()) {
        focused->clearFocus();
    }
    return true;
}

void NSWindow::endEditingFor(NSObject*)
{
    // Taking the focus away makes an editor commit what was typed.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    // Dropped without asking resignFirstResponder, so a responder cannot refuse here.
    m_firstResponder.reset();
}

void NSWindow::viewGotFocus(NSView* view)
{
    // Qt has already moved the focus, so this only records it; neither responder is asked.
    if (m_firstResponder.get() != view)
        m_firstResponder.reset(view);
}

void NSWindow::viewWillGo(NSView* view)
{
    // A removed view may live on, and then the weak pointer would not clear itself and keys would
    // still go to it. A first responder elsewhere in the window keeps its place.
    auto* first = dynamic_cast<NSView*>(m_firstResponder.get());
    if (first && first->isDescendantOf(view))
        m_firstResponder.reset();
}

NSResponder* NSWindow::nextResponder() const
{
    return NSResponder::nextResponder();
}

NSWindowController* NSWindow::windowController() const
{
    return m_windowController.get();
}

void NSWindow::setWindowController(NSWindowController* controller)
{
    m_windowController.reset(controller);
    // Puts the controller after the window in the responder chain, where it gets what the views
    // and the window leave unhandled.
    setNextResponder(controller);
}

// --- Events

void NSWindow::sendEvent(const NSEvent& event)
{
    switch (event.type()) {
    case NSEventType::KeyDown:
    case NSEventType::KeyUp:
    case NSEventType::FlagsChanged: firstResponder()->dispatchEvent(event); return;
    default: break;
    }
    // hitTest expects the superview's coordinates. The content view lies at the window's origin,
    // so the event's location serves unchanged; an event outside the view is dropped.
    NSView* target = m_contentView ? m_contentView->hitTest(event.locationInWindow()) : nullptr;
    if (!target)
        return;
    // The first responder changes before the view sees the click. The answer is not used: the
    // click is delivered even when the current responder refuses to give way.
    if (event.type() == NSEventType::LeftMouseDown && target->acceptsFirstResponder())
        makeFirstResponder(target);
    target->dispatchEvent(event);
}

void NSWindow::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    firstResponder()->keyDown(NSEventQt::keyEvent(*event, NSEventType::KeyDown, m_windowNumber));
}

void NSWindow::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
    firstResponder()->keyUp(NSEventQt::keyEvent(*event, NSEventType::KeyUp, m_windowNumber));
}

void NSWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // setQtFrame does both steps itself once the whole frame is applied.
    if (m_applyingFrame)
        return;
    layoutContent();
    frameChanged();
}

void NSWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (m_applyingFrame)
        return;
    // A move leaves the size alone, so nothing is laid out; the new place is saved before the
    // delegate hears of it.
    if (!m_autosaveName.empty())
        saveFrameUsingName(m_autosaveName);
    if (NSWindowDelegate* delegate = m_delegate.get())
        delegate->windowDidMove(this);
    NSNotificationCenter::defaultCenter()->postNotificationName(NSWindowDidMoveNotification, this);
}

bool NSWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        becameKey();
    return QWidget::event(event);
}

void NSWindow::becameKey()
{
    // The desktop can activate a borderless window too, but that does not make it the key window.
    if (canBecomeKeyWindow())
        NSApplication::sharedApplication()->windowBecameKey(this);
}

void NSWindow::resignedKey()
{
    NSApplication::sharedApplication()->windowResignedKey(this);
}

NSWindow* NSWindow::windowWithNumber(NSInteger number)
{
    return NSApplication::sharedApplication()->windowWithWindowNumber(number);
}
