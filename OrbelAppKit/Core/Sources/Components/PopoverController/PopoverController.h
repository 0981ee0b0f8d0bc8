#pragma once

#include "Platform/AppKit/NSPopover.h"
#include "Platform/AppKit/NSViewController.h"

#include <memory>

// The base of every popover of the program: a view controller whose own view (made by the
// subclass's loadView, usually from its form) is shown in one popover against an edge of
// another view. The popover is made on first use and kept for the controller's life, so the
// view keeps its state between showings.
class PopoverController : public NSViewController, public NSPopoverDelegate {
public:
    PopoverController();
    ~PopoverController() override;

    std::string className() const override { return "PopoverController"; }

    // Made on first read: loads the view, then asks createPopoverForView for the popover.
    NSPopover* popover();
    void setPopover(std::shared_ptr<NSPopover> popover) { m_popover = std::move(popover); }

    // Reading it makes the popover (and loads the view) when there is none yet.
    bool popoverIsShown();

    // The base makes a semitransient popover showing the controller's own view, with this
    // controller as its delegate. Subclasses may call it and adjust what it returns.
    virtual std::shared_ptr<NSPopover> createPopoverForView(NSView* view);

    // None of them checks whether the popover is shown already: toggles test popoverIsShown.
    void showPopoverAtTopOfView(NSView* view);
    void showPopoverAtBottomOfView(NSView* view);
    void showPopoverAtLeftOfView(NSView* view);
    void showPopoverAtRightOfView(NSView* view);

    // The user's close (the delegate may refuse) and the immediate one.
    void performClosePopover(NSObject* sender = nullptr);
    void closePopover();

private:
    std::shared_ptr<NSPopover> m_popover;
};
