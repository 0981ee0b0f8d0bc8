/*
 * Builds the printed form that the colour models share.
 */
#include "OrbelGraphics/Colour/ColorComponents.h"

#include "OrbelFoundation/Core/Sources/Geometry/Double+Description.h"

std::string ColorComponents::componentsDescription(std::string_view model, std::initializer_list<CGFloat> components)
{
    using OrbelFoundation::doubleDescription;
    std::string text(model);
    text += "(";
    // Empty until the first component is written, so no comma leads or trails; an empty list gives
    // just "()".
    const char* separator = "";
    for (const CGFloat component : components) {
        text += separator + doubleDescription(component);
        separator = ", ";
    }
    return text + ")";
}
