/*
 * Formats the four components as text labelled HSLA, alpha last.
 */
#include "OrbelGraphics/Colour/HSLAComponents.h"

std::string HSLAComponents::description() const
{
    return componentsDescription("HSLA", {h, s, l, a});
}
