/*
 * Ties a view and its controller together in both directions: setView records the view, marks it
 * as kept when removed, and puts the controller directly above it in the responder chain. The view
 * is made on first use, through loadViewIfNeeded.
 */
#include "Platform/AppKit/NSViewController.h"

#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"

NSViewController::NSViewController() = default;

NSViewController::~NSViewController()
{
    if (NSView* view = m_view.get()) {
        // Cleared before the delete, so that the view's teardown no longer finds this controller.
        view->m_viewController.reset();
        delete view;
    }
}

NSView* NSViewController::view()
{
    loadViewIfNeeded();
    return m_view.get();
}

void NSViewController::setView(NSView* view)
{
    NSView* old = m_view.get();
    if (view == old)
        return;
    if (old) {
        old->m_viewController.reset();
        old->setKeptWhenRemoved(false);
        old->linkNextResponder(old->superview());
    }
    m_view.reset(view);
    if (!view)
        return;
    view->setKeptWhenRemoved(true);
    view->m_viewController.reset(this);
    // The controller joins the chain between its view and what was above the view.
    NSResponder* above =
        view->superview() ? static_cast<NSResponder*>(view->superview()) : static_cast<NSResponder*>(view->window());
    view->linkNextResponder(above);
}

void NSViewController::loadView()
{
    setView(new NSView(CGRectZero));
}

void NSViewController::loadViewIfNeeded()
{
    if (isViewLoaded() || m_loading)
        return;
    // A loadView that calls view() gets the view as it stands instead of starting a second load.
    m_loading = true;
    loadView();
    m_loading = false;
    if (isViewLoaded())
        viewDidLoad();
}
