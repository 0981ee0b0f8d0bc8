/*
 * Lays out, draws and hit-tests a row of page dots. squareForPage holds the layout; drawRect
 * places the dots by it and pageAtX inverts it, so a change of the layout must keep the two in
 * step. A click runs from mouseUp through pageAtX to the delegate's permission, then to the new
 * page and the delegate's notice. Setting the page from code only redraws and does not involve the
 * delegate.
 */
#include "OrbelAppKit/Core/Sources/Components/PageControl/PageControl.h"

#include "OrbelFoundation/Core/Sources/Geometry/CGRect+Geometry.h"
#include "OrbelFoundation/Core/Sources/KVO/KeyValuePropertyTable.h"
#include "OrbelGraphics/Drawing/CGContext+Drawing.h"
#include "Platform/AppKit/NSEvent.h"

#include <cmath>

namespace {

using PageControlProperties = KeyValuePropertyTable<PageControl>;

const PageControlProperties& pageControlProperties()
{
    static const PageControlProperties properties = {
        {"numberOfPages",
         [](const PageControl& c) { return NSObjectValue(static_cast<std::int64_t>(c.numberOfPages())); },
         PageControlProperties::number(
             [](PageControl& c, const NSNumber& n) { c.setNumberOfPages(n.integerValue()); })},
        {"currentPage", [](const PageControl& c) { return NSObjectValue(static_cast<std::int64_t>(c.currentPage())); },
         PageControlProperties::number([](PageControl& c, const NSNumber& n) { c.setCurrentPage(n.integerValue()); })},
    };
    return properties;
}

} // namespace

PageControl::PageControl(QWidget* parent) : NSView(parent) {}

PageControl::PageControl(CGRect frame) : NSView(frame) {}

void PageControl::setNumberOfPages(NSInteger count)
{
    m_numberOfPages = count;
    setNeedsDisplay(true);
}

void PageControl::setCurrentPage(NSInteger page)
{
    m_currentPage = page;
    setNeedsDisplay(true);
}

CGRect PageControl::squareForPage(NSInteger page) const
{
    const CGRect b = bounds();
    const CGFloat side = b.size.height;
    // Half the width left over goes before the row: 3 pages in a control 100 wide and 10 high
    // start at (100 - 30) * 0.5 = 35, with squares at 35, 45 and 55. A row wider than the control
    // gives a negative start and overhangs both ends equally.
    const CGFloat x0 = (b.size.width - static_cast<CGFloat>(m_numberOfPages) * side) * 0.5;
    return CGRectMake(x0 + static_cast<CGFloat>(page) * side, b.origin.y, side, side);
}

NSInteger PageControl::pageAtX(CGFloat x) const
{
    const CGFloat side = bounds().size.height;
    // A control without height would divide by zero below.
    if (m_numberOfPages <= 0 || side <= 0)
        return -1;
    const CGFloat x0 = squareForPage(0).origin.x;
    // Floor, not a cast, keeps points left of the row out: with a start of 35 and a side of 10, x
    // = 34 gives -0.1 and so slot -1, where a cast would give page 0. x = 45 gives exactly 1, the
    // second page.
    const double slot = std::floor((x - x0) / side);
    // Written as a negation so that NaN is rejected too. Both limits are tested on the double,
    // before the cast, because a value outside the integer's range must not be converted.
    if (!(slot >= 0) || slot >= static_cast<double>(m_numberOfPages))
        return -1;
    return static_cast<NSInteger>(slot);
}

void PageControl::mouseUp(const NSEvent& event)
{
    // A null view stands for the window, in whose coordinates the event gives its location.
    const CGPoint point = convertPointFromView(event.locationInWindow(), nullptr);
    const NSInteger page = pageAtX(point.x);
    if (page < 0)
        return;
    // Without a delegate the click is accepted.
    if (PageControlDelegate* d = m_delegate.get(); d && !d->pageControlCanSelectPage(*this, page))
        return;
    setCurrentPage(page);
    // Fetched again, not kept from the test above, since that callback may have cleared or
    // replaced the delegate. It is told after the change, so currentPage() already gives the new
    // page, and also when the click hit the page that was current.
    if (PageControlDelegate* d = m_delegate.get())
        d->pageControlDidSelectPage(*this, page);
}

void PageControl::drawRect(CGRect)
{
    CGContextRef context = CGContexts::getCurrentGraphicsContext();
    if (!context)
        return;
    for (NSInteger i = 0; i < m_numberOfPages; ++i)
        drawControlInContext(*context, squareForPage(i), i == m_currentPage);
}

void PageControl::drawControlInContext(CGContext& context, CGRect rect, bool selected)
{
    CGRect r = rect;
    insetInPlace(r, 2.0);
    context.setGrayFillColor(1.0, 1.0);
    context.fillEllipseInRect(r);
    // Opaque and on the same ellipse as the white before it, so the white can show only in the
    // smoothed pixels of the edge.
    context.setGrayFillColor(selected ? 0.45 : 0.85, 1.0);
    context.fillEllipseInRect(r);
    // A stroke of width 1 reaches half a unit to each side of its path; the inset keeps the
    // outline from spilling over the dot's edge.
    insetInPlace(r, 0.5);
    context.setGrayStrokeColor(0.1, 0.15);
    context.setLineWidth(1.0);
    context.strokeEllipseInRect(r);
}

NSObjectValue PageControl::valueForKey(const std::string& key) const
{
    if (const auto value = pageControlProperties().value(*this, key))
        return *value;
    return NSView::valueForKey(key);
}

bool PageControl::setValueForKey(const NSObjectValue& value, const std::string& key)
{
    // The table calls the ordinary setters, so a value set by key also requests a redraw.
    if (const auto taken = pageControlProperties().setValue(*this, value, key))
        return *taken;
    return NSView::setValueForKey(value, key);
}
