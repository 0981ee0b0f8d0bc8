#include "OrbelGraphics/Colour/CMYKAComponents.h"

#include "OrbelFoundation/Core/Sources/Geometry/Double+Description.h"

std::string CMYKAComponents::description() const
{
    using OrbelFoundation::doubleDescription;
    return "CMYKA(" + doubleDescription(c) + ", " + doubleDescription(m) + ", " + doubleDescription(y) + ", " + doubleDescription(k) + ", "
        + doubleDescription(a) + ")";
}
