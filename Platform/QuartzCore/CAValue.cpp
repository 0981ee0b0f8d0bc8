/*
 * Compares, blends and adds property values according to the kind the variant holds. Equality,
 * interpolation and addition each deal with differing kinds first, so that the later std::get on
 * the second operand always finds the kind it asks for. A kind without a branch of its own falls
 * through to the last line: plain comparison, a switch at the half, or the second operand.
 */
#include "Platform/QuartzCore/CAValue.h"

#include <cmath>

namespace {

// Does not clamp t: from 10 to 20 at 1.5 gives 25.
double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

bool sameColor(const CGColorRef& a, const CGColorRef& b)
{
    // Two missing colours are equal, a missing and a present one are not; this also keeps null out
    // of the component comparison.
    if (!a || !b)
        return !a && !b;
    return a == b || CGColorEqualToColor(a, b);
}

CGColorRef blend(const CGColorRef& a, const CGColorRef& b, double t)
{
    // A missing colour is transparent black, so that fading from or to none works.
    const CGColor::RGBA x = a ? a->rgba() : CGColor::RGBA{};
    // Fading from none to opaque red passes through red 0.5, alpha 0.5 at the half, since red
    // starts from 0 as well.
    const CGColor::RGBA y = b ? b->rgba() : CGColor::RGBA{};
    return CGColorCreateGenericRGB(lerp(x.red, y.red, t), lerp(x.green, y.green, t), lerp(x.blue, y.blue, t),
                                   lerp(x.alpha, y.alpha, t));
}

CAValue step(const CAValue& from, const CAValue& to, double t)
{
    // Exactly 0.5 already gives `to`.
    return t < 0.5 ? from : to;
}

} // namespace

bool CAValueEqual(const CAValue& a, const CAValue& b)
{
    if (a.index() != b.index())
        return false;
    // Colours, alone or in lists, need their own branches because the variant's == would compare
    // the references and miss equal colours held in different objects.
    if (const auto* x = std::get_if<CGColorRef>(&a))
        return sameColor(*x, std::get<CGColorRef>(b));
    if (const auto* x = std::get_if<std::vector<CGColorRef>>(&a)) {
        const auto& y = std::get<std::vector<CGColorRef>>(b);
        if (x->size() != y.size())
            return false;
        for (std::size_t i = 0; i < x->size(); ++i)
            if (!sameColor((*x)[i], y[i]))
                return false;
        return true;
    }
    return a == b;
}

CAValue CAValueInterpolate(const CAValue& from, const CAValue& to, double t)
{
    if (from.index() != to.index()) {
        // Colours fade from and to none.
        const bool fromNoColor = std::holds_alternative<std::monostate>(from) && std::holds_alternative<CGColorRef>(to);
        const bool toNoColor = std::holds_alternative<CGColorRef>(from) && std::holds_alternative<std::monostate>(to);
        if (fromNoColor)
            return blend(nullptr, std::get<CGColorRef>(to), t);
        if (toNoColor)
            return blend(std::get<CGColorRef>(from), nullptr, t);
        // Any other mismatch, such as a number and no value, has nothing to blend.
        return step(from, to, t);
    }
    if (const auto* a = std::get_if<double>(&from))
        return lerp(*a, std::get<double>(to), t);
    if (const auto* a = std::get_if<CGPoint>(&from)) {
        const CGPoint b = std::get<CGPoint>(to);
        return CGPointMake(lerp(a->x, b.x, t), lerp(a->y, b.y, t));
    }
    if (const auto* a = std::get_if<CGSize>(&from)) {
        const CGSize b = std::get<CGSize>(to);
        return CGSizeMake(lerp(a->width, b.width, t), lerp(a->height, b.height, t));
    }
    if (const auto* a = std::get_if<CGRect>(&from)) {
        const CGRect b = std::get<CGRect>(to);
        return CGRectMake(lerp(a->origin.x, b.origin.x, t), lerp(a->origin.y, b.origin.y, t),
                          lerp(a->size.width, b.size.width, t), lerp(a->size.height, b.size.height, t));
    }
    if (const auto* a = std::get_if<CATransform3D>(&from)) {
        const CATransform3D& b = std::get<CATransform3D>(to);
        // The affine parts cannot carry perspective or depth, so such matrices switch rather than
        // lose those entries on the way.
        if (!CATransform3DIsAffine(*a) || !CATransform3DIsAffine(b))
            return step(from, to, t);
        const CATransform3DAffineParts x = CATransform3DGetAffineParts(*a), y = CATransform3DGetAffineParts(b);
        // Both angles come from atan2, so they can lie almost a full turn apart. From 170 to -170
        // degrees the difference is -340; adding 360 makes the target 190, a turn of 20 degrees.
        // For the same reason a whole turn between two matrices shows no motion.
        double angle = y.angle;
        // The short way round.
        while (angle - x.angle > M_PI)
            angle -= 2 * M_PI;
        while (angle - x.angle < -M_PI)
            angle += 2 * M_PI;
        return CATransform3DMakeWithAffineParts({lerp(x.sx, y.sx, t), lerp(x.sy, y.sy, t), lerp(x.angle, angle, t),
                                                 lerp(x.tx, y.tx, t), lerp(x.ty, y.ty, t)});
    }
    if (const auto* a = std::get_if<CGColorRef>(&from))
        return blend(*a, std::get<CGColorRef>(to), t);
    if (const auto* a = std::get_if<std::vector<double>>(&from)) {
        const auto& b = std::get<std::vector<double>>(to);
        // Elements are paired by index, so lists of different lengths have no partner for every
        // element.
        if (a->size() != b.size())
            return step(from, to, t);
        std::vector<double> out(a->size());
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = lerp((*a)[i], b[i], t);
        return out;
    }
    if (const auto* a = std::get_if<std::vector<CGColorRef>>(&from)) {
        const auto& b = std::get<std::vector<CGColorRef>>(to);
        if (a->size() != b.size())
            return step(from, to, t);
        std::vector<CGColorRef> out(a->size());
        // Goes through blend, so a missing colour in a list fades as a single one does.
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = blend((*a)[i], b[i], t);
        return out;
    }
    return step(from, to, t);
}

CAValue CAValueAdd(const CAValue& a, const CAValue& b)
{
    // This covers an empty a as well: adding to no value gives b unchanged.
    if (a.index() != b.index())
        return b;
    if (const auto* x = std::get_if<double>(&a))
        return *x + std::get<double>(b);
    if (const auto* x = std::get_if<CGPoint>(&a)) {
        const CGPoint y = std::get<CGPoint>(b);
        return CGPointMake(x->x + y.x, x->y + y.y);
    }
    if (const auto* x = std::get_if<CGSize>(&a)) {
        const CGSize y = std::get<CGSize>(b);
        return CGSizeMake(x->width + y.width, x->height + y.height);
    }
    if (const auto* x = std::get_if<CGRect>(&a)) {
        const CGRect y = std::get<CGRect>(b);
        return CGRectMake(x->origin.x + y.origin.x, x->origin.y + y.origin.y, x->size.width + y.size.width,
                          x->size.height + y.size.height);
    }
    // Here b is applied first and a after it. With a shifting by 100 and b doubling, x = 1 goes to
    // 2 and then 102; the other order would double the shift too and give 202.
    if (const auto* x = std::get_if<CATransform3D>(&a))
        return CATransform3DConcat(std::get<CATransform3D>(b), *x);
    // Colours, images and lists are not summed: b replaces a.
    return b;
}
