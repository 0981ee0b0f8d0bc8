#include "OrbelGraphics/Colour/HSLAComponents.h"

#include "OrbelFoundation/Core/Sources/Geometry/Double+Description.h"

std::string HSLAComponents::description() const
{
    using OrbelFoundation::doubleDescription;
    return "HSLA(" + doubleDescription(h) + ", " + doubleDescription(s) + ", " + doubleDescription(l) + ", "
        + doubleDescription(a) + ")";
}
