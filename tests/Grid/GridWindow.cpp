/*
 * Builds a window with a grid of 240 drawn pictures above a long title in a scrolling field. The
 * grid asks its data source for a cell by index; the source takes a retired cell or makes one and
 * gives it a picture and a caption, and the cell paints both along with its selected or hovered
 * state. Pictures are painted on first request and kept by index, so cells can come and go without
 * painting them again.
 */
#include "tests/Grid/GridWindow.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSTextAttributes.h"
#include "OrbelAppKit/Core/Sources/Grid/GridView.h"
#include "OrbelAppKit/Core/Sources/Grid/ScrollingTextField.h"
#include "OrbelGraphics/Drawing/CGContext+Drawing.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreGraphics/CGPath.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace {

// A frame of an imaginary movie: a sky whose tone follows the time, a sun and two hills.
CGImageRef thumbnail(NSInteger index, int width, int height)
{
    // t stays below 1 and wraps: index 16 gives 0.976 and index 17 gives 0.037. At index 0 it is
    // 0, so the sky is exactly (0.25, 0.75, 0.85), a colour the window test looks for; change the
    // two together.
    const CGFloat t = std::fmod(index * 0.061, 1.0);
    CGContextRef c = CGContexts::createRGBBitmapContext(width, height);
    c->setRGBFillColor(0.25 + 0.5 * t, 0.45 + 0.3 * (1 - t), 0.85 - 0.4 * t, 1);
    c->fillRect(CGRectMake(0, 0, width, height));
    c->setRGBFillColor(1.0, 0.85 - 0.3 * t, 0.3, 1);
    c->fillEllipseInRect(CGRectMake(width * (0.15 + 0.6 * t), height * 0.55, height * 0.28, height * 0.28));
    c->setRGBFillColor(0.22, 0.5, 0.28, 1);
    // The hills are ellipses that begin below the picture, so only their tops show: at a height of
    // 90 this one spans y -54 to 36.
    c->fillEllipseInRect(CGRectMake(-width * 0.2, -height * 0.6, width * 0.9, height));
    c->setRGBFillColor(0.16, 0.4, 0.22, 1);
    c->fillEllipseInRect(CGRectMake(width * 0.35, -height * 0.7, width * 0.9, height));
    return CGBitmapContextCreateImage(c);
}

// A thumbnail with its time below it; the selection draws a blue frame, hovering a light one.
class ThumbnailCell : public GridCellView {
public:
    explicit ThumbnailCell(CGRect frame) : GridCellView(frame) {}
    CGImageRef image;
    std::string caption;

    void setHovered(bool hovered) override
    {
        // drawRect reads the state back through hovered(), so the base class is told before the
        // repaint is asked for.
        GridCellView::setHovered(hovered);
        setNeedsDisplay(true);
    }
    void setSelected(bool selected) override
    {
        GridCellView::setSelected(selected);
        setNeedsDisplay(true);
    }
    void drawRect(CGRect) override
    {
        const CGContextRef c = CGContextGetCurrent();
        if (!c)
            return;
        const CGRect area = bounds();
        // The card lies 3 points inside the cell and the picture 8, which leaves a band of 5
        // points in the card's colour at the sides and the top.
        const CGRect card = CGRectInset(area, 3, 3);
        // Selection wins over hovering: a cell that is both gets the blue card.
        if (selected() || hovered()) {
            c->addPath(CGPathCreateWithRoundedRect(card, 6, 6, nullptr));
            if (selected())
                c->setRGBFillColor(0.16, 0.45, 0.95, 1);
            else
                c->setRGBFillColor(1, 1, 1, 0.22);
            c->fillPath();
        }
        // y up: the picture at the top, its time along the bottom.
        const CGRect picture =
            CGRectMake(area.origin.x + 8, area.origin.y + 26, area.size.width - 16, area.size.height - 34);
        if (image)
            c->drawImage(picture, image);
        const NSTextAttributes text(std::nullopt, 11, NSColor::colorWithWhite(selected() ? 1 : 0.85, 1),
                                    NSTextAlignment::Center);
        drawString(*c, caption, CGRectMake(area.origin.x + 4, area.origin.y + 6, area.size.width - 8, 16),
                   text.dictionary());
    }
};

class ThumbnailSource : public GridViewDataSource {
public:
    NSInteger numberOfCellsInGridView(GridView&) override { return 240; }
    GridCellView* gridViewCellAtIndex(GridView& grid, NSInteger index) override
    {
        // The cast gives null both when no retired cell is handed out and when the cell is of
        // another class, and a new one is made in either case. The name must match the one set on
        // new cells below, or they would not be found again.
        auto* cell = dynamic_cast<ThumbnailCell*>(grid.dequeueReusableCellWithID(std::string("thumbnail")));
        if (!cell) {
            cell = new ThumbnailCell(CGRectMake(0, 0, 10, 10));
            cell->setReuseIdentifier(std::string("thumbnail"));
        }
        // operator[] adds an empty entry for an index not seen before, which is then filled; later
        // requests find the picture there. The map never drops an entry, so it can grow to 240
        // pictures.
        auto& image = m_images[index];
        if (!image)
            image = thumbnail(index, 160, 90);
        // A reused cell still holds the picture and caption of its former index, so both are
        // replaced on every request. They are plain fields, so the repaint has to be asked for
        // separately.
        cell->image = image;
        char caption[96];
        // Frames are 12 seconds apart: index 5 is frame 6 at 60 seconds, shown as 00:01:00. The
        // last, index 239, falls at 2868 seconds, 00:47:48, so the fixed hour holds; with more
        // than 300 frames it would not.
        std::snprintf(caption, sizeof caption, "Frame %ld  \u00b7  00:%02ld:%02ld", long(index + 1),
                      long(index * 12 / 60), long(index * 12 % 60));
        cell->caption = caption;
        cell->setNeedsDisplay(true);
        return cell;
    }

private:
    std::map<NSInteger, CGImageRef> m_images;
};

} // namespace

GridWindow GridWindow::make()
{
    GridWindow result;
    result.window =
        std::make_unique<NSWindow>(CGRectMake(200, 200, 760, 520), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
    result.window->setTitle("Grid");
    NSView* content = result.window->contentView();

    auto source = std::make_shared<ThumbnailSource>();
    GridView* grid = GridView::create(CGRectMake(0, 40, 760, 480));
    NSScrollView* scroll = grid->scrollView();
    // Turned on before the clip view's width is read below, because a scroller can take part of
    // that width.
    scroll->setHasVerticalScroller(true);
    scroll->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
    content->addSubview(scroll);
    // Four columns of 176 with gaps of 8 need 4 * 184 + 8 = 744 of the 760 points; a fifth would
    // need 928.
    grid->setFrameSize(CGSizeMake(scroll->contentView()->frame().size.width, grid->frame().size.height));
    grid->setBackgroundColor(NSColor::colorWithWhite(0.16, 1));
    grid->setCellSize(CGSizeMake(176, 132));
    grid->setSpacingSize(CGSizeMake(8, 8));
    // Set before reloadData, which asks the source for the count and cells. The grid is given a
    // plain pointer, so keepAlive holds the source once make returns; a shared_ptr<void> still
    // deletes it as a ThumbnailSource.
    grid->setDatasource(source.get());
    grid->reloadData();

    auto* title = new ScrollingTextField(CGRectMake(12, 8, 736, 24));
    title->setFont(NSSystemFontOfSize(15));
    title->setTextColor(NSColor::colorWithWhite(0.15, 1));
    title->setStringValue("Holiday at the coast, 2026 \u2014 240 frames grabbed every 12 seconds from "
                          "\u201choliday-coast-final-cut-4k.mkv\u201d, ready to export as a contact sheet");
    content->addSubview(title);

    result.grid = grid;
    result.title = title;
    result.keepAlive = source;
    return result;
}
