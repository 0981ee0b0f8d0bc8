#pragma once

#include <cstddef>
#include <memory>
#include <string>

// A colour space names how a colour's components are read. No colour management happens:
// drawing reads RGB spaces as device RGB, gray as equal red, green and blue, and CMYK
// through the naive complement (r = (1 - c)(1 - k)).
enum CGColorSpaceModel {
    kCGColorSpaceModelUnknown = -1,
    kCGColorSpaceModelMonochrome = 0,
    kCGColorSpaceModelRGB = 1,
    kCGColorSpaceModelCMYK = 2,
};

inline constexpr const char* kCGColorSpaceGenericRGB = "kCGColorSpaceGenericRGB";
inline constexpr const char* kCGColorSpaceGenericGray = "kCGColorSpaceGenericGray";
inline constexpr const char* kCGColorSpaceGenericCMYK = "kCGColorSpaceGenericCMYK";
inline constexpr const char* kCGColorSpaceSRGB = "kCGColorSpaceSRGB";

class CGColorSpace {
public:
    CGColorSpace(CGColorSpaceModel model, std::string name) : m_model(model), m_name(std::move(name)) {}

    CGColorSpaceModel model() const { return m_model; }
    // The device spaces are named "DeviceRGB", "DeviceGray" and "DeviceCMYK".
    const std::string& name() const { return m_name; }
    // Colour components, alpha not counted.
    std::size_t numberOfComponents() const;

    friend bool operator==(const CGColorSpace& a, const CGColorSpace& b)
    {
        return a.m_model == b.m_model && a.m_name == b.m_name;
    }

private:
    CGColorSpaceModel m_model;
    std::string m_name;
};

using CGColorSpaceRef = std::shared_ptr<const CGColorSpace>;

CGColorSpaceRef CGColorSpaceCreateDeviceRGB();
CGColorSpaceRef CGColorSpaceCreateDeviceGray();
CGColorSpaceRef CGColorSpaceCreateDeviceCMYK();
// One of the kCGColorSpace... names above; nullptr for any other name.
CGColorSpaceRef CGColorSpaceCreateWithName(const std::string& name);

std::size_t CGColorSpaceGetNumberOfComponents(const CGColorSpaceRef& space);
CGColorSpaceModel CGColorSpaceGetModel(const CGColorSpaceRef& space);
// Two spaces are equal when they have the same model and name; two null spaces are equal.
bool CGColorSpaceEqualToColorSpace(const CGColorSpaceRef& a, const CGColorSpaceRef& b);
