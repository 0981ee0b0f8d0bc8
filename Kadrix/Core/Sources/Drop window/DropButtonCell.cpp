/*
 * Paints a button as a filled capsule with a restyled title centred on it. The bezel and the title
 * are separate calls that share no drawing state beyond the current context, so the caller must
 * draw the bezel first or it would cover the text.
 */
#include "Kadrix/Core/Sources/Drop window/DropButtonCell.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSTextAttributes.h"
#include "OrbelFoundation/Core/Sources/Geometry/CGRect+Geometry.h"
#include "OrbelGraphics/Drawing/CGContext+Drawing.h"
#include "OrbelGraphics/Drawing/CGPath+Drawing.h"
#include "Platform/Foundation/UnicodeText.h"

void DropButtonCell::drawBezelWithFrame(CGRect frame, NSView*)
{
    CGContextRef context = CGContexts::getCurrentGraphicsContext();
    if (!context)
        return;
    if (m_highlighted)
        setFillColorWithRGBA(*context, 0.18, 0.45, 0.75, 1.0);
    else
        setFillColorWithRGBA(*context, 0.26, 0.56, 0.95, 1.0);
    // A corner radius of half the height rounds each end into a semicircle.
    context->addPath(CGPaths::pathWithRect(frame, frame.size.height / 2));
    context->fillPath();
}

NSAttributedString DropButtonCell::styledTitle(const NSAttributedString& title)
{
    // Only the characters of the incoming title survive; its own attributes are dropped.
    const NSTextAttributes attributes("Arial", 10.0, NSColor::whiteColor(), NSTextAlignment::Center);
    return NSAttributedString(UnicodeText::uppercased(title.string()), attributes.dictionary());
}

CGRect DropButtonCell::drawTitle(const NSAttributedString& title, CGRect frame, NSView* controlView)
{
    return drawPlainTitle(styledTitle(title), rectWithOriginY(frame, 3.0), controlView);
}

CGRect DropButtonCell::drawPlainTitle(const NSAttributedString& title, CGRect frame, NSView*)
{
    CGContextRef context = CGContexts::getCurrentGraphicsContext();
    // Capping the height keeps the offset below from going negative. In a frame at y 3, 18 high, a
    // 12-point text starts at 3 + (18 - 12) / 2 = 6.
    const CGFloat height = std::min(title.size().height, frame.size.height);
    const CGRect rect =
        CGRectMake(frame.origin.x, frame.origin.y + (frame.size.height - height) / 2, frame.size.width, height);
    // Lines are laid out from the top of the box and dropped when they do not fit: a little
    // room below keeps rounding from dropping the only line.
    const CGFloat slack = 4;
    // The empty check also guards the lookup of attributes at index 0, which needs a character
    // there.
    if (context && !title.string().empty())
        drawString(*context, title.string(),
                   CGRectMake(rect.origin.x, rect.origin.y - slack, rect.size.width, rect.size.height + slack),
                   title.attributesAtIndex(0));
    return rect;
}
