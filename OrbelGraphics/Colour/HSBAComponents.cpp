#include "OrbelGraphics/Colour/HSBAComponents.h"

std::string HSBAComponents::description() const
{
    using ColorComponentsText::component;
    return "HSBA(" + component(h) + ", " + component(s) + ", " + component(b) + ", " + component(a) + ")";
}
