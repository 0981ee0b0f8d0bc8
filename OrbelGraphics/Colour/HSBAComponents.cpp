#include "OrbelGraphics/Colour/HSBAComponents.h"

#include "OrbelFoundation/Core/Sources/Geometry/Double+Description.h"

std::string HSBAComponents::description() const
{
    using OrbelFoundation::doubleDescription;
    return "HSBA(" + doubleDescription(h) + ", " + doubleDescription(s) + ", " + doubleDescription(b) + ", "
        + doubleDescription(a) + ")";
}
