/*
 * Builds a window with two scroll views side by side over the same kind of striped document, one
 * with legacy platform scrollers and one with overlay VisualScrollers. Each view gets its clip
 * view, scrollers and style first, then its document, and is scrolled last, so both open at the
 * same place.
 */
#include "tests/Components/ScrollerWindow.h"

#include "OrbelAppKit/Core/Sources/Components/PlainViews/ColoredView.h"
#include "OrbelAppKit/Core/Sources/Components/PlainViews/FlippedView.h"
#include "OrbelAppKit/Core/Sources/Components/PlainViews/VisualScroller.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSWindow.h"

namespace {

// Rows of alternating tones with a coloured tag, wider and taller than the scroll view.
NSView* stripedDocument()
{
    auto* document = new FlippedView(CGRectMake(0, 0, 560, 1200));
    // 30 rows of 40 fill the document's height of 1200 exactly; a change to one number needs the
    // others changed too.
    for (int row = 0; row < 30; ++row) {
        auto* stripe = new ColoredView(CGRectMake(0, row * 40, 560, 40));
        stripe->setBackgroundColor(NSColor::colorWithWhite(row % 2 ? 0.93 : 1.0, 1));
        auto* tag = new ColoredView(CGRectMake(14, 10, 20 + (row * 37) % 200, 20));
        // Over rows 0 to 29 red rises from 0.2 to 0.78 and blue falls from 0.85 to 0.415, so both
        // stay between 0 and 1.
        tag->setBackgroundColor(NSColor::colorWithRed(0.2 + 0.02 * row, 0.45, 0.85 - 0.015 * row, 1));
        stripe->addSubview(tag);
        document->addSubview(stripe);
    }
    return document;
}

NSScrollView* scrollView(CGRect frame, NSScrollerStyle style, bool visual)
{
    auto* scroll = new NSScrollView(frame);
    scroll->setContentView(new FlippedClipView(CGRectMake(0, 0, 1, 1)));
    scroll->setHasVerticalScroller(true);
    scroll->setHasHorizontalScroller(true);
    if (visual) {
        scroll->setVerticalScroller(new VisualScroller(CGRectMake(0, 0, 14, 100)));
        scroll->setHorizontalScroller(new VisualScroller(CGRectMake(0, 0, 100, 14)));
    } else {
        scroll->setVerticalScroller(new NSScroller(CGRectMake(0, 0, 15, 100)));
        scroll->setHorizontalScroller(new NSScroller(CGRectMake(0, 0, 100, 15)));
    }
    scroll->setScrollerStyle(style);
    scroll->setDocumentView(stripedDocument());
    // Needs the document in place, as there is nothing to scroll before. At 40 a row, 200 puts row
    // 5 at the top.
    scroll->contentView()->scrollToPoint({40, 200});
    return scroll;
}

} // namespace

ScrollerWindow ScrollerWindow::make()
{
    ScrollerWindow made;
    made.window.reset(
        new NSWindow(CGRectMake(100, 100, 640, 340), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable));
    made.window->setTitle("Scrollers");
    auto* content = new ColoredView(CGRectMake(0, 0, 640, 340));
    content->setBackgroundColor(NSColor::colorWithWhite(0.86, 1));
    made.window->setContentView(content);
    made.legacy = scrollView(CGRectMake(20, 20, 290, 300), NSScrollerStyle::Legacy, false);
    made.overlay = scrollView(CGRectMake(330, 20, 290, 300), NSScrollerStyle::Overlay, true);
    content->addSubview(made.legacy);
    content->addSubview(made.overlay);
    // Overlay scrollers are normally hidden while nothing scrolls; flashing shows them for a
    // moment.
    made.overlay->flashScrollers();
    return made;
}
