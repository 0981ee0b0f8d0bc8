#pragma once

#include <memory>
#include <string>

inline constexpr const char* kCAMediaTimingFunctionLinear = "linear";
inline constexpr const char* kCAMediaTimingFunctionEaseIn = "easeIn";
inline constexpr const char* kCAMediaTimingFunctionEaseOut = "easeOut";
inline constexpr const char* kCAMediaTimingFunctionEaseInEaseOut = "easeInEaseOut";
inline constexpr const char* kCAMediaTimingFunctionDefault = "default";

// The pace of an animation: a cubic Bézier curve from (0, 0) to (1, 1) through two control
// points, mapping elapsed time to progress, both from 0 to 1.
class CAMediaTimingFunction {
public:
    CAMediaTimingFunction(float c1x, float c1y, float c2x, float c2y);

    // One of the kCAMediaTimingFunction... names; nullptr for any other.
    static std::shared_ptr<const CAMediaTimingFunction> functionWithName(const std::string& name);

    // Index 0 is (0, 0), 1 and 2 the control points, 3 is (1, 1); out holds x then y. Indexes
    // outside 0...3 leave out alone.
    void getControlPointAtIndex(std::size_t index, float out[2]) const;
    // The progress at the elapsed fraction of the duration (clamped to 0...1).
    double valueAt(double time) const;

private:
    float m_points[4][2];
};

using CAMediaTimingFunctionRef = std::shared_ptr<const CAMediaTimingFunction>;
