/*
 * Creates one popover on demand and sends every show and close through popover(), so even a close
 * makes the popover, and loads the view, when there is none yet. The shared pointer keeps it until
 * the controller is destroyed or setPopover replaces it.
 */
#include "OrbelAppKit/Core/Sources/Components/PopoverController/PopoverController.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSPopover+Extension.h"

PopoverController::PopoverController() = default;

PopoverController::~PopoverController()
{
    // The popover names this controller as its delegate: close it while the delegate lives.
    if (m_popover) {
        // The delegate goes first, so that closing cannot call back into a controller whose
        // subclass part is already destroyed.
        m_popover->setDelegate(nullptr);
        m_popover->close();
    }
}

NSPopover* PopoverController::popover()
{
    if (!m_popover)
        m_popover = createPopoverForView(view());
    return m_popover.get();
}

bool PopoverController::popoverIsShown()
{
    return popover()->isShown();
}

std::shared_ptr<NSPopover> PopoverController::createPopoverForView(NSView* /*view*/)
{
    auto popover = std::make_shared<NSPopover>();
    auto content = std::make_shared<NSViewController>();
    // The popover gets a plain content controller of its own that shows this controller's view;
    // the parameter is not used.
    content->setView(view());
    popover->setContentViewController(std::move(content));
    popover->setBehavior(NSPopoverBehavior::Semitransient);
    popover->setDelegate(this);
    return popover;
}

void PopoverController::showPopoverAtTopOfView(NSView* view)
{
    showAtTopOfView(*popover(), view);
}
void PopoverController::showPopoverAtBottomOfView(NSView* view)
{
    showAtBottomOfView(*popover(), view);
}
void PopoverController::showPopoverAtLeftOfView(NSView* view)
{
    showAtLeftOfView(*popover(), view);
}
void PopoverController::showPopoverAtRightOfView(NSView* view)
{
    showAtRightOfView(*popover(), view);
}

void PopoverController::performClosePopover(NSObject* sender)
{
    popover()->performClose(sender);
}

void PopoverController::closePopover()
{
    popover()->close();
}
