/*
 * Hands out three shared appearance objects by name and applies one to a widget as a Qt palette.
 * Only darkness matters when applying: both light appearances and null clear the widget's own
 * palette, while the dark one sets fixed colours. The appearance objects themselves hold no
 * colours.
 */
#include "Platform/AppKit/NSAppearance.h"

#include <QPalette>
#include <QWidget>

std::shared_ptr<NSAppearance> NSAppearance::appearanceNamed(const NSAppearanceName& name)
{
    // One object per name, as the platform keeps them.
    static const std::shared_ptr<NSAppearance> aqua(new NSAppearance(NSAppearanceNameAqua, false));
    static const std::shared_ptr<NSAppearance> dark(new NSAppearance(NSAppearanceNameVibrantDark, true));
    static const std::shared_ptr<NSAppearance> light(new NSAppearance(NSAppearanceNameVibrantLight, false));
    if (name == NSAppearanceNameAqua)
        return aqua;
    if (name == NSAppearanceNameVibrantDark)
        return dark;
    if (name == NSAppearanceNameVibrantLight)
        return light;
    // An unknown name gives null, which apply treats like a light appearance.
    return nullptr;
}

void NSAppearance::apply(const std::shared_ptr<NSAppearance>& appearance, QWidget& widget)
{
    if (!appearance || !appearance->isDark()) {
        // An empty palette resolves to the parent's (or the application's) again.
        widget.setPalette(QPalette());
        return;
    }
    // Starting from the current palette keeps the roles not set below, such as the highlight
    // colours.
    QPalette palette = widget.palette();
    const QColor window(38, 38, 40);
    const QColor text(236, 236, 236);
    // Setting a role without naming a colour group covers active, inactive and disabled alike, so
    // disabled text gets the same colour as enabled text.
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Base, QColor(28, 28, 30));
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Button, QColor(58, 58, 60));
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    widget.setPalette(palette);
}
