/*
 * Resizes and places sizes while keeping their proportions. The fitting functions compare the
 * width-to-height ratio of the content with that of the target; the outcome decides which side
 * takes the target's value and which is derived from the ratio. Placement in a rectangle takes the
 * target's measures from the platform but its origin from the stored field. Ratios are formed
 * without a check for zero sides, so infinity or NaN can enter the comparisons.
 */
#include "OrbelFoundation/Core/Sources/Geometry/CGSize+Geometry.h"

#include "OrbelFoundation/Core/Sources/Geometry/RealNumberType.h"

// The ratios below are formed by one division and applied by one multiplication or division,
// in the order written: results are compared exactly elsewhere, so the order matters.

CGSize innerSquare(const CGSize& s)
{
    return CGSizeMakeSquare(OrbelFoundation::min(s));
}

CGSize outerSquare(const CGSize& s)
{
    return CGSizeMakeSquare(OrbelFoundation::max(s));
}

std::string roundIntDesc(const CGSize& s)
{
    return std::to_string(OrbelFoundation::roundInt(s.width)) + " x "
        + std::to_string(OrbelFoundation::roundInt(s.height));
}

CGSize clamp(const CGSize& s, CGFloat m)
{
    const CGFloat aw = OrbelFoundation::abs(s.width);
    const CGFloat ah = OrbelFoundation::abs(s.height);
    // A size within the limit comes back untouched, signs included. Beyond it the result is built
    // from absolute values and loses its signs: (-200, 100) with m 50 gives (50, 25).
    if (!(m < aw || m < ah)) {
        return s;
    }
    if (ah < aw) {
        return {m, ah / aw * m};
    }
    return {aw / ah * m, m};
}

void clampInPlace(CGSize& s, CGFloat m)
{
    s = clamp(s, m);
}

CGSize clamp(const CGSize& s, const CGSize& box)
{
    const CGFloat rw = box.width / s.width;
    const CGFloat rh = box.height / s.height;
    // A factor below 1 means the box is too small on that axis; a size that fits is never
    // enlarged. The smaller factor serves both sides: 200 × 100 in 100 × 80 has factors 0.5 and
    // 0.8 and becomes 100 × 50.
    if (!(1.0 > rw || 1.0 > rh)) {
        return s;
    }
    if (rh < rw) {
        // The limiting side is copied from the box, not multiplied, so it matches the box exactly.
        return {s.width * rh, box.height};
    }
    return {box.width, s.height * rw};
}

void clampInPlace(CGSize& s, const CGSize& box)
{
    s = clamp(s, box);
}

CGSize scaleToHeight(const CGSize& s, CGFloat height)
{
    return {s.width / s.height * height, height};
}

void scaleToHeightInPlace(CGSize& s, CGFloat height)
{
    s = scaleToHeight(s, height);
}

CGSize scaleToWidth(const CGSize& s, CGFloat width)
{
    return {width, s.height / s.width * width};
}

void scaleToWidthInPlace(CGSize& s, CGFloat width)
{
    s = scaleToWidth(s, width);
}

CGSize fitInSize(const CGSize& s, const CGSize& box)
{
    const CGFloat r = s.width / s.height;
    const CGFloat boxRatio = box.width / box.height;
    // Unlike clamp, this also enlarges: 10 × 5 in 100 × 100 becomes 100 × 50.
    if (boxRatio < r) {
        return {box.width, box.width / r};
    }
    return {r * box.height, box.height};
}

void fitInSizeInPlace(CGSize& s, const CGSize& box)
{
    s = fitInSize(s, box);
}

CGSize applyAffineTransform(const CGSize& s, const CGAffineTransform& t)
{
    return CGSizeApplyAffineTransform(s, t);
}

void applyAffineTransformInPlace(CGSize& s, const CGAffineTransform& t)
{
    s = applyAffineTransform(s, t);
}

CGRect centerInRect(const CGSize& s, const CGRect& rect)
{
    const CGFloat rectWidth = CGRectGetWidth(rect);
    const CGFloat rectHeight = CGRectGetHeight(rect);
    // A size larger than the rectangle makes the margin negative and sticks out equally at both
    // ends.
    return CGRectMake((rectWidth - s.width) * 0.5 + rect.origin.x, (rectHeight - s.height) * 0.5 + rect.origin.y,
                      s.width, s.height);
}

CGRect fitInRect(const CGSize& s, const CGRect& rect)
{
    const CGFloat rectWidth = CGRectGetWidth(rect);
    const CGFloat rectHeight = CGRectGetHeight(rect);
    const CGFloat r = s.width / s.height;
    const CGFloat rectRatio = rectWidth / rectHeight;
    if (rectRatio < r) {
        // Relatively wider than the rectangle: full width, centred vertically.
        const CGFloat h2 = rectWidth / r;
        return CGRectMake(rect.origin.x, rect.origin.y + (rectHeight - OrbelFoundation::abs(h2)) * 0.5, rect.size.width,
                          h2);
    }
    // Full height, centred horizontally; equal proportions give the rectangle itself.
    const CGFloat w2 = r * rectHeight;
    return CGRectMake(rect.origin.x + (rectWidth - OrbelFoundation::abs(w2)) * 0.5, rect.origin.y, w2,
                      rect.size.height);
}

CGRect fitFillInRect(const CGSize& s, const CGRect& rect)
{
    const CGFloat rectWidth = CGRectGetWidth(rect);
    const CGFloat rectHeight = CGRectGetHeight(rect);
    const CGFloat r = s.width / s.height;
    const CGFloat rectRatio = rectWidth / rectHeight;
    // Same test as in fitInRect with the branches exchanged, so the result covers the rectangle
    // instead of staying inside it.
    if (rectRatio < r) {
        // Relatively wider: full height, the excess width split on both sides.
        const CGFloat w2 = r * rectHeight;
        // For 200 × 100 over a 100 × 100 rectangle at (0, 0), w2 is 200 and x becomes -50.
        return CGRectMake(rect.origin.x + (rectWidth - OrbelFoundation::abs(w2)) * 0.5, rect.origin.y, w2,
                          rect.size.height);
    }
    const CGFloat h2 = s.height / s.width * rectWidth;
    return CGRectMake(rect.origin.x, rect.origin.y + (rectHeight - OrbelFoundation::abs(h2)) * 0.5, rect.size.width,
                      h2);
}
