/*
 * Fills the view's bounds with one opaque grey; the Light and Dark materials also set the view's
 * own appearance, which then applies to the subviews that have none of their own.
 */
#include "Platform/AppKit/NSVisualEffectView.h"

#include "Platform/AppKit/NSAppearance.h"

NSVisualEffectView::NSVisualEffectView(QWidget* parent) : NSView(parent) {}

NSVisualEffectView::NSVisualEffectView(CGRect frame) : NSView(frame) {}

void NSVisualEffectView::setMaterial(NSVisualEffectMaterial material)
{
    if (material == m_material)
        return;
    m_material = material;
    if (material == NSVisualEffectMaterial::Dark)
        setAppearance(NSAppearance::appearanceNamed(NSAppearanceNameVibrantDark));
    else if (material == NSVisualEffectMaterial::Light)
        setAppearance(NSAppearance::appearanceNamed(NSAppearanceNameVibrantLight));
    setNeedsDisplay(true);
}

void NSVisualEffectView::drawRect(CGRect)
{
    CGContextRef context = CGContextGetCurrent();
    if (!context)
        return;
    // Dark and Light decide alone. The others follow the appearance in effect: Titlebar fills with
    // 0.16 where that is dark and with 0.93 elsewhere.
    const bool dark = m_material == NSVisualEffectMaterial::Dark
        || (m_material != NSVisualEffectMaterial::Light && effectiveAppearanceIsDark());
    context->setGrayFillColor(dark ? 0.16 : 0.93, 1);
    context->fillRect(bounds());
}
