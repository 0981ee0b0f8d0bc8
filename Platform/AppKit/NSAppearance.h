#pragma once

#include <memory>
#include <string>

class QWidget;

using NSAppearanceName = std::string;
inline const NSAppearanceName NSAppearanceNameAqua = "NSAppearanceNameAqua";
inline const NSAppearanceName NSAppearanceNameVibrantDark = "NSAppearanceNameVibrantDark";
inline const NSAppearanceName NSAppearanceNameVibrantLight = "NSAppearanceNameVibrantLight";

// A named look for a window or a view and what it holds: the light standard look, or a dark
// one. On Qt an appearance is a palette given to the widget and its children.
class NSAppearance {
public:
    // The appearance of that name; null for a name this platform does not have.
    static std::shared_ptr<NSAppearance> appearanceNamed(const NSAppearanceName& name);

    const NSAppearanceName& name() const { return m_name; }
    bool isDark() const { return m_dark; }

    // Gives the widget the appearance's palette; null returns it to its parent's.
    static void apply(const std::shared_ptr<NSAppearance>& appearance, QWidget& widget);

private:
    NSAppearance(NSAppearanceName name, bool dark) : m_name(std::move(name)), m_dark(dark) {}

    NSAppearanceName m_name;
    bool m_dark;
};
