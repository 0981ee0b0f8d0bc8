/*
 * Builds angles from radians or degrees, derives related angles and classifies them. The
 * factories, the setters and the operators that answer a new angle all pass through setRadians,
 * which reduces the value by a full turn before storing it. Degrees are scaled to radians first,
 * so there is one stored unit.
 */
#include "OrbelFoundation/Core/Sources/Geometry/Angle.h"

#include "OrbelFoundation/Core/Sources/Geometry/Double+Description.h"
#include "OrbelFoundation/Core/Sources/Geometry/RealNumberType.h"

namespace {

CGFloat normalized(CGFloat radians)
{
    return OrbelFoundation::positiveMod(radians, PI_2_1);
}

} // namespace

Angle Angle::fromRadians(CGFloat radians)
{
    Angle angle;
    angle.setRadians(radians);
    return angle;
}

Angle Angle::fromDegrees(CGFloat degrees)
{
    return fromRadians(degrees * radianFactor);
}

Angle Angle::zero()
{
    // Built once on first use and then answered by copy, so callers cannot change the shared
    // value.
    static const Angle value = fromRadians(0);
    return value;
}

Angle Angle::right()
{
    static const Angle value = fromRadians(PI_1_2);
    return value;
}

Angle Angle::straight()
{
    static const Angle value = fromRadians(PI_1_1);
    return value;
}

void Angle::setRadians(CGFloat radians)
{
    m_radians = normalized(radians);
}

void Angle::setDegrees(CGFloat degrees)
{
    setRadians(degrees * radianFactor);
}

Angle Angle::complementary() const
{
    // The angle is first reduced to within a right angle: 100 degrees leaves 10 and gives 80,
    // while 0 gives the full 90.
    return fromRadians(PI_1_2 - OrbelFoundation::positiveMod(m_radians, PI_1_2));
}

Angle Angle::supplementary() const
{
    // The same with a straight angle: 200 degrees leaves 20 and gives 160.
    return fromRadians(PI_1_1 - OrbelFoundation::positiveMod(m_radians, PI_1_1));
}

Angle Angle::explementary() const
{
    // Zero gives a full turn here, which fromRadians reduces to zero again.
    return fromRadians(PI_2_1 - m_radians);
}

Angle::AngleType Angle::type() const
{
    // The comparisons are exact, so an angle that rounding has moved slightly off PI_1_2 counts as
    // acute or obtuse, not right.
    const CGFloat r = m_radians;
    if (r == 0) {
        return AngleType::Zero;
    }
    if (0 < r && r < PI_1_2) {
        return AngleType::Acute;
    }
    if (r == PI_1_2) {
        return AngleType::Right;
    }
    if (PI_1_2 < r && r < PI_1_1) {
        return AngleType::Obtuse;
    }
    if (r == PI_1_1) {
        return AngleType::Straight;
    }
    return AngleType::Reflex;
}

std::string Angle::description() const
{
    return OrbelFoundation::doubleDescription(degrees()) + " deg";
}

Angle Angle::operator-() const
{
    return fromRadians(-m_radians);
}

Angle operator+(const Angle& a, const Angle& b)
{
    // 350 plus 20 degrees makes 370, which fromRadians reduces to 10.
    return Angle::fromRadians(a.m_radians + b.m_radians);
}

Angle operator-(const Angle& a, const Angle& b)
{
    return Angle::fromRadians(a.m_radians - b.m_radians);
}

Angle& Angle::operator+=(const Angle& other)
{
    m_radians += other.m_radians;
    return *this;
}

Angle& Angle::operator-=(const Angle& other)
{
    m_radians -= other.m_radians;
    return *this;
}
