/*
 * Maps the elapsed fraction of an animation to its progress on a cubic Bézier curve: the curve
 * runs over a parameter t, so valueAt first finds the t whose x is the time, then returns y there.
 */
#include "Platform/QuartzCore/CAMediaTimingFunction.h"

#include <algorithm>
#include <cmath>

CAMediaTimingFunction::CAMediaTimingFunction(float c1x, float c1y, float c2x, float c2y)
    : m_points{{0, 0}, {c1x, c1y}, {c2x, c2y}, {1, 1}}
{
}

std::shared_ptr<const CAMediaTimingFunction> CAMediaTimingFunction::functionWithName(const std::string& name)
{
    // With control points (0, 0) and (1, 1), x(t) and y(t) are the same polynomial, so progress
    // equals time.
    if (name == kCAMediaTimingFunctionLinear)
        return std::make_shared<const CAMediaTimingFunction>(0.0f, 0.0f, 1.0f, 1.0f);
    if (name == kCAMediaTimingFunctionEaseIn)
        return std::make_shared<const CAMediaTimingFunction>(0.42f, 0.0f, 1.0f, 1.0f);
    if (name == kCAMediaTimingFunctionEaseOut)
        return std::make_shared<const CAMediaTimingFunction>(0.0f, 0.0f, 0.58f, 1.0f);
    if (name == kCAMediaTimingFunctionEaseInEaseOut)
        return std::make_shared<const CAMediaTimingFunction>(0.42f, 0.0f, 0.58f, 1.0f);
    if (name == kCAMediaTimingFunctionDefault)
        return std::make_shared<const CAMediaTimingFunction>(0.25f, 0.1f, 0.25f, 1.0f);
    return nullptr;
}

void CAMediaTimingFunction::getControlPointAtIndex(std::size_t index, float out[2]) const
{
    if (index > 3 || !out)
        return;
    out[0] = m_points[index][0];
    out[1] = m_points[index][1];
}

double CAMediaTimingFunction::valueAt(double time) const
{
    if (std::isnan(time) || time <= 0)
        return 0;
    if (time >= 1)
        return 1;
    const double x = time;
    const auto bezier = [](double p1, double p2, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    // x(t) rises from 0 to 1 (control x values lie in 0...1): bisect for the t of this x.
    double low = 0, high = 1, t = x;
    // Sixty halvings narrow the interval to 2^-60, so no tolerance test is needed. For easeIn at
    // time 0.5 the search settles near t = 0.374, where y is about 0.315.
    for (int i = 0; i < 60; ++i) {
        t = (low + high) / 2;
        if (bezier(m_points[1][0], m_points[2][0], t) < x)
            low = t;
        else
            high = t;
    }
    return bezier(m_points[1][1], m_points[2][1], t);
}
