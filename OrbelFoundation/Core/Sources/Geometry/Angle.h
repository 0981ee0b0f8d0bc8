#pragma once

#include "Platform/CoreGraphics/CGGeometry.h"

#include <compare>
#include <string>

// Fractions of pi, each the double nearest to p/q × pi.
inline constexpr CGFloat PI_0_1 = 0;
inline constexpr CGFloat PI_1_4 = 0x1.921fb54442d18p-1;
inline constexpr CGFloat PI_1_3 = 0x1.0c152382d7366p+0; // one unit in the last place above pi / 3 in doubles
inline constexpr CGFloat PI_1_2 = 0x1.921fb54442d18p+0;
inline constexpr CGFloat PI_3_4 = 0x1.2d97c7f3321d2p+1;
inline constexpr CGFloat PI_1_1 = 0x1.921fb54442d18p+1;
inline constexpr CGFloat PI_3_2 = 0x1.2d97c7f3321d2p+2;
inline constexpr CGFloat PI_2_1 = 0x1.921fb54442d18p+2;

// An angle in radians kept within one turn: every factory, setter and the operators +, - and
// unary - reduce the value with a positive modulo by 2π (a tiny negative value ends at 2π
// itself). The compound += and -= store the plain sum without reducing it. NaN stays NaN.
// Compared by the stored radians, without tolerance.
class Angle {
public:
    enum class AngleType { Zero, Acute, Right, Obtuse, Straight, Reflex };

    // radians × this factor gives degrees, and the reverse factor gives radians.
    static constexpr CGFloat degreeFactor = 57.29577951308232;
    static constexpr CGFloat radianFactor = 0.017453292519943295;

    constexpr Angle() = default;
    static Angle fromRadians(CGFloat radians);
    static Angle fromDegrees(CGFloat degrees);

    static Angle zero();
    static Angle right();
    static Angle straight();

    static constexpr CGFloat radiansToDegrees(CGFloat radians) { return radians * degreeFactor; }
    static constexpr CGFloat degreesToRadians(CGFloat degrees) { return degrees * radianFactor; }

    constexpr CGFloat radians() const { return m_radians; }
    void setRadians(CGFloat radians);
    constexpr CGFloat degrees() const { return m_radians * degreeFactor; }
    void setDegrees(CGFloat degrees);

    // Reduced first modulo a right (straight) angle, so the answer lies within the first right
    // (straight) angle: the complement of 120° is 60°, of 0° and of 90° it is 90°.
    Angle complementary() const;
    Angle supplementary() const;
    Angle explementary() const;
    AngleType type() const;
    // The degrees in the standard number text and " deg": "90.0 deg".
    std::string description() const;

    Angle operator+() const { return *this; }
    Angle operator-() const;
    friend Angle operator+(const Angle& a, const Angle& b);
    friend Angle operator-(const Angle& a, const Angle& b);
    Angle& operator+=(const Angle& other);
    Angle& operator-=(const Angle& other);

    friend constexpr bool operator==(const Angle& a, const Angle& b) = default;
    friend constexpr std::partial_ordering operator<=>(const Angle& a, const Angle& b) = default;

private:
    CGFloat m_radians = 0;
};
