#include "OrbelAppKit/Core/Sources/Components/PlainViews/ColoredView.h"

#include "OrbelGraphics/Drawing/CGContext+Drawing.h"

void ColoredView::setBackgroundColor(NSColorRef color)
{
    m_backgroundColor = std::move(color);
    setNeedsDisplay(true);
}

void ColoredView::drawRect(CGRect dirtyRect)
{
    NSView::drawRect(dirtyRect);
    CGContextRef context = CGContexts::getCurrentGraphicsContext();
    if (!m_backgroundColor || !context)
        return;
    context->saveGState();
    context->setBlendMode(kCGBlendModeCopy);
    context->setFillColorWithColor(m_backgroundColor->CGColor());
    context->fillRect(bounds());
    context->restoreGState();
}
