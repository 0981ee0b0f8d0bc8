/*
 * Prints the ink components in order, alpha last, through the shared formatter.
 */
#include "OrbelGraphics/Colour/CMYKAComponents.h"

std::string CMYKAComponents::description() const
{
    return componentsDescription("CMYKA", {c, m, y, k, a});
}
