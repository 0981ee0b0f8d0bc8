#include "Platform/AppKit/NSPopover.h"

#include "Platform/AppKit/NSViewController.h"
#include "Platform/Dispatch/DispatchQueue.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// The popover's window: frameless, above its parent window, painted like a panel.
class PopoverWindow : public QWidget {
public:
    PopoverWindow() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
    {
        setAttribute(Qt::WA_ShowWithoutActivating, false);
        setAutoFillBackground(true);
    }
    std::function<void()> onEscape;

protected:
    // A hairline around the content, over it: the content fills the window.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape && onEscape) {
            onEscape();
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

// The hairline around the content, and the room between the popover and its anchor.
constexpr int borderWidth = 1;
constexpr int anchorGap = 4;

bool isInside(const QWidget* widget, const QWidget* container)
{
    return widget && container && (widget == container || container->isAncestorOf(widget));
}

} // namespace

// Watches the application's presses while the popover is shown, for the transient behaviours.
class NSPopover::PressWatcher : public QObject {
public:
    explicit PressWatcher(NSPopover& popover) : m_popover(popover) { qApp->installEventFilter(this); }
    ~PressWatcher() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && object->isWidgetType())
            m_popover.pressOutside(static_cast<QWidget*>(object));
        else if (event->type() == QEvent::WindowActivate && m_popover.m_anchor
                 && object == m_popover.m_anchor->QWidget::window() && m_popover.m_window && m_popover.m_shown
                 && !m_popover.m_closingAfterPress)
            // Without a window manager to keep it above its window (it is the window's
            // transient), raising the window would hide the popover.
            m_popover.m_window->raise();
        else if (event->type() == QEvent::MouseButtonRelease && m_popover.m_closingAfterPress) {
            // The press that closed the popover has been released: finish once the release
            // has been handled.
            NSPopover* popover = &m_popover;
            dispatch_async(dispatch_get_main_queue(), [popover, life = std::weak_ptr<char>(m_popover.m_life)] {
                if (!life.expired())
                    popover->finishClose();
            });
        }
        return false;
    }

private:
    NSPopover& m_popover;
};

NSPopover::NSPopover() = default;

NSPopover::~NSPopover()
{
    m_watcher.reset();
    // The content view belongs to its controller, not to the window.
    if (m_contentViewController && m_contentViewController->isViewLoaded())
        m_contentViewController->view()->setParent(nullptr);
    delete m_window.data();
}

void NSPopover::setContentViewController(std::shared_ptr<NSViewController> controller)
{
    if (m_contentViewController && m_contentViewController->isViewLoaded() && m_window)
        m_contentViewController->view()->setParent(nullptr);
    m_contentViewController = std::move(controller);
    if (m_shown)
        place();
}

CGSize NSPopover::contentSize() const
{
    if (m_contentSize.width > 0 && m_contentSize.height > 0)
        return m_contentSize;
    if (m_contentViewController && m_contentViewController->isViewLoaded())
        return m_contentViewController->view()->frame().size;
    return m_contentSize;
}

void NSPopover::showRelativeToRect(CGRect rect, NSView* view, NSRectEdge preferredEdge)
{
    if (!view || !m_contentViewController)
        return;
    const bool wasShown = m_shown && !m_closingAfterPress;
    m_anchor = view;
    m_anchorRect = CGRectIsEmpty(rect) && rect.size.width == 0 && rect.size.height == 0 ? view->bounds() : rect;
    m_edge = preferredEdge;
    m_closingAfterPress = false;
    if (!wasShown && m_delegate)
        m_delegate->popoverWillShow(this);
    if (!m_window) {
        auto* window = new PopoverWindow;
        window->onEscape = [this] {
            if (m_behavior != NSPopoverBehavior::ApplicationDefined)
                performClose();
        };
        m_window = window;
    }
    NSView* content = m_contentViewController->view();
    if (content->parentWidget() != m_window)
        content->setParent(m_window);
    content->show();
    m_shown = true;
    place();
    m_window->show();
    // The popover belongs to its anchor's window: window managers keep it above that window.
    if (QWidget* anchorWindow = view->QWidget::window();
        anchorWindow && anchorWindow->windowHandle() && m_window->windowHandle())
        m_window->windowHandle()->setTransientParent(anchorWindow->windowHandle());
    m_window->raise();
    if (!m_watcher)
        m_watcher = std::make_unique<PressWatcher>(*this);
    if (!wasShown && m_delegate)
        m_delegate->popoverDidShow(this);
}

void NSPopover::place()
{
    if (!m_window || !m_anchor || !m_contentViewController)
        return;
    NSView* content = m_contentViewController->view();
    const CGSize size = contentSize();
    const int width = std::max(1, int(size.width));
    const int height = std::max(1, int(size.height));
    // The window first, a hairline wider all round: the content is placed y-up in it, from
    // its height.
    m_window->resize(width + 2 * borderWidth, height + 2 * borderWidth);
    content->setFrame(CGRectMake(borderWidth, borderWidth, width, height));

    // The anchor and the middle of the chosen edge, in global Qt coordinates; the popover
    // goes on the side of that edge, whatever way the view's y axis runs.
    NSView* view = m_anchor.data();
    const QRectF anchor = view->qtRectFromBounds(m_anchorRect).normalized();
    const QPointF topLeft = view->mapToGlobal(anchor.topLeft());
    const QRectF global(topLeft, anchor.size());
    const CGRect r = m_anchorRect;
    CGPoint edgeMiddle;
    switch (m_edge) {
    case NSRectEdge::MinX: edgeMiddle = CGPointMake(CGRectGetMinX(r), CGRectGetMidY(r)); break;
    case NSRectEdge::MaxX: edgeMiddle = CGPointMake(CGRectGetMaxX(r), CGRectGetMidY(r)); break;
    case NSRectEdge::MinY: edgeMiddle = CGPointMake(CGRectGetMidX(r), CGRectGetMinY(r)); break;
    case NSRectEdge::MaxY: edgeMiddle = CGPointMake(CGRectGetMidX(r), CGRectGetMaxY(r)); break;
    }
    const QPointF edge = view->mapToGlobal(view->qtPointFromBounds(edgeMiddle));
    QPointF origin;
    const int outerWidth = m_window->width();
    const int outerHeight = m_window->height();
    if (m_edge == NSRectEdge::MinX || m_edge == NSRectEdge::MaxX) {
        const bool right = edge.x() >= global.center().x();
        origin = QPointF(right ? global.right() + anchorGap : global.left() - outerWidth - anchorGap,
                         edge.y() - outerHeight / 2.0);
    } else {
        const bool below = edge.y() >= global.center().y();
        origin = QPointF(edge.x() - outerWidth / 2.0,
                         below ? global.bottom() + anchorGap : global.top() - outerHeight - anchorGap);
    }
    QPoint position = origin.toPoint();
    if (const QScreen* screen = view->screen()) {
        const QRect available = screen->availableGeometry();
        position.setX(
            std::clamp(position.x(), available.left(), std::max(available.left(), available.right() - outerWidth)));
        position.setY(
            std::clamp(position.y(), available.top(), std::max(available.top(), available.bottom() - outerHeight)));
    }
    m_window->move(position);
}

void NSPopover::pressOutside(QWidget* target)
{
    if (!m_shown || m_closingAfterPress || isInside(target, m_window))
        return;
    switch (m_behavior) {
    case NSPopoverBehavior::ApplicationDefined: return;
    case NSPopoverBehavior::Semitransient:
        // Presses in other windows leave it open.
        if (!m_anchor || target->window() != m_anchor->QWidget::window())
            return;
        break;
    case NSPopoverBehavior::Transient: break;
    }
    if (m_delegate && !m_delegate->popoverShouldClose(this))
        return;
    if (m_delegate)
        m_delegate->popoverWillClose(this);
    m_closingAfterPress = true;
    if (m_window)
        m_window->hide();
}

void NSPopover::performClose(NSObject*)
{
    if (!m_shown)
        return;
    if (m_delegate && !m_delegate->popoverShouldClose(this))
        return;
    close();
}

void NSPopover::close()
{
    if (!m_shown)
        return;
    if (!m_closingAfterPress && m_delegate)
        m_delegate->popoverWillClose(this);
    m_closingAfterPress = true;
    finishClose();
}

void NSPopover::finishClose()
{
    if (!m_shown || !m_closingAfterPress)
        return;
    m_closingAfterPress = false;
    m_shown = false;
    m_watcher.reset();
    if (m_window)
        m_window->hide();
    if (m_delegate)
        m_delegate->popoverDidClose(this);
}
