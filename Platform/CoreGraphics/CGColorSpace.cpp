/*
 * Makes colour spaces as shared immutable objects, each a model paired with a name, and answers
 * queries about them, null spaces included.
 */
#include "Platform/CoreGraphics/CGColorSpace.h"

std::size_t CGColorSpace::numberOfComponents() const
{
    switch (m_model) {
    case kCGColorSpaceModelMonochrome: return 1;
    case kCGColorSpaceModelRGB: return 3;
    case kCGColorSpaceModelCMYK: return 4;
    case kCGColorSpaceModelUnknown: break;
    }
    // CGColorCreate relies on this zero to refuse a space whose components it could not interpret.
    return 0;
}

CGColorSpaceRef CGColorSpaceCreateDeviceRGB()
{
    return std::make_shared<const CGColorSpace>(kCGColorSpaceModelRGB, "DeviceRGB");
}

CGColorSpaceRef CGColorSpaceCreateDeviceGray()
{
    return std::make_shared<const CGColorSpace>(kCGColorSpaceModelMonochrome, "DeviceGray");
}

CGColorSpaceRef CGColorSpaceCreateDeviceCMYK()
{
    return std::make_shared<const CGColorSpace>(kCGColorSpaceModelCMYK, "DeviceCMYK");
}

CGColorSpaceRef CGColorSpaceCreateWithName(const std::string& name)
{
    // Both names give the same model, so their colours draw alike, yet the spaces compare unequal
    // because the name is stored too.
    if (name == kCGColorSpaceGenericRGB || name == kCGColorSpaceSRGB)
        return std::make_shared<const CGColorSpace>(kCGColorSpaceModelRGB, name);
    if (name == kCGColorSpaceGenericGray)
        return std::make_shared<const CGColorSpace>(kCGColorSpaceModelMonochrome, name);
    if (name == kCGColorSpaceGenericCMYK)
        return std::make_shared<const CGColorSpace>(kCGColorSpaceModelCMYK, name);
    return nullptr;
}

std::size_t CGColorSpaceGetNumberOfComponents(const CGColorSpaceRef& space)
{
    return space ? space->numberOfComponents() : 0;
}

CGColorSpaceModel CGColorSpaceGetModel(const CGColorSpaceRef& space)
{
    return space ? space->model() : kCGColorSpaceModelUnknown;
}

bool CGColorSpaceEqualToColorSpace(const CGColorSpaceRef& a, const CGColorSpaceRef& b)
{
    if (!a || !b)
        return !a && !b;
    // The values are compared because each creation call makes a new object: two device RGB spaces
    // from separate calls have different pointers but are equal.
    return *a == *b;
}
