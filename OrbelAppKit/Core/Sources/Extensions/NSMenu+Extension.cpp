/*
 * Adds menu items and pops menus up beside a rectangle or a view. The view functions pass their
 * bounds and an edge to showRelativeToRect, which measures the menu, has menuLocationBesideRect
 * work out the corner and opens the menu there.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSMenu+Extension.h"

#include "Platform/AppKit/NSView.h"

#include <QMenu>

void addSeparatorItem(NSMenu& menu)
{
    menu.addItem(NSMenuItem::separatorItem());
}

NSMenuItem* addItemWithTitle(NSMenu& menu, const std::string& title, const std::string& action)
{
    return menu.addItemWithTitle(title, action, "");
}

CGPoint menuLocationBesideRect(CGRect rect, CGSize menuSize, bool flipped, NSRectEdge edge)
{
    const CGFloat minX = CGRectGetMinX(rect);
    const CGFloat maxX = CGRectGetMaxX(rect);
    const CGFloat minY = CGRectGetMinY(rect);
    const CGFloat maxY = CGRectGetMaxY(rect);
    // The menu's top is its greatest y in unflipped coordinates, its least in flipped ones.
    const CGFloat visualTop = flipped ? minY : maxY;
    // For a rectangle at (10, 20) sized 100 by 30 and a menu of 80 by 60 in an unflipped view,
    // maximum y gives (10, 110), minimum y (10, 20), minimum x (-70, 50) and maximum x (110, 50).
    // Flipped, the first two become (10, 50) and (10, -40).
    switch (edge) {
    case NSRectEdge::MaxY: return CGPointMake(minX, flipped ? maxY : maxY + menuSize.height);
    case NSRectEdge::MinY: return CGPointMake(minX, flipped ? minY - menuSize.height : minY);
    case NSRectEdge::MinX: return CGPointMake(minX - menuSize.width, visualTop);
    case NSRectEdge::MaxX: break;
    }
    return CGPointMake(maxX, visualTop);
}

void showRelativeToRect(NSMenu& menu, CGRect rect, NSView* view, NSRectEdge edge)
{
    if (!view)
        return;
    // The size is needed before the menu opens, so it comes from Qt's size hint.
    const QSize size = menu.qMenu() ? menu.qMenu()->sizeHint() : QSize();
    menu.popUpMenuAtLocation(
        menuLocationBesideRect(rect, CGSizeMake(size.width(), size.height()), view->isFlipped(), edge), view);
}

void showAtTopOfView(NSMenu& menu, NSView* view)
{
    if (view)
        showRelativeToRect(menu, view->bounds(), view, NSMaxYEdge);
}

void showAtBottomOfView(NSMenu& menu, NSView* view)
{
    if (view)
        showRelativeToRect(menu, view->bounds(), view, NSMinYEdge);
}

void showAtLeftOfView(NSMenu& menu, NSView* view)
{
    if (view)
        showRelativeToRect(menu, view->bounds(), view, NSMinXEdge);
}

void showAtRightOfView(NSMenu& menu, NSView* view)
{
    if (view)
        showRelativeToRect(menu, view->bounds(), view, NSMaxXEdge);
}
