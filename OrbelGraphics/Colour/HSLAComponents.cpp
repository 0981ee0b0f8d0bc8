#include "OrbelGraphics/Colour/HSLAComponents.h"

std::string HSLAComponents::description() const
{
    using ColorComponentsText::component;
    return "HSLA(" + component(h) + ", " + component(s) + ", " + component(l) + ", " + component(a) + ")";
}
