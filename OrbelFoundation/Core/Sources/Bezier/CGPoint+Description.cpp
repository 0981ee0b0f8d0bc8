/*
 * Writes points and rectangles as bracketed, comma-separated text for the description() methods,
 * leaving each number's format to doubleDescription() so that all coordinates read alike.
 */
#include "OrbelFoundation/Core/Sources/Bezier/CGPoint+Description.h"

#include "OrbelFoundation/Core/Sources/Geometry/Double+Description.h"

using OrbelFoundation::doubleDescription;

std::string pointDescription(const CGPoint& p)
{
    return "(" + doubleDescription(p.x) + ", " + doubleDescription(p.y) + ")";
}

std::string rectDescription(const CGRect& r)
{
    return "(" + doubleDescription(r.origin.x) + ", " + doubleDescription(r.origin.y) + ", "
        + doubleDescription(r.size.width) + ", " + doubleDescription(r.size.height) + ")";
}
