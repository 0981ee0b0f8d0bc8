#include "OrbelGraphics/Colour/CMYKAComponents.h"

std::string CMYKAComponents::description() const
{
    using ColorComponentsText::component;
    return "CMYKA(" + component(c) + ", " + component(m) + ", " + component(y) + ", " + component(k) + ", "
        + component(a) + ")";
}
