/*
 * Formats the four components as text labelled HSBA, alpha last.
 */
#include "OrbelGraphics/Colour/HSBAComponents.h"

std::string HSBAComponents::description() const
{
    return componentsDescription("HSBA", {h, s, b, a});
}
