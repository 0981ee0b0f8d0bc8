/*
 * Turns and mirrors a picture in quarter turns, as a size, as a transform or as a finished image.
 * The copying changes run the in-place ones on a copy, so a turn or flip is defined in one place.
 * applyToImage draws through transformForSize, whose result fits a bitmap of the size applyToSize
 * gives.
 */
#include "OrbelMovieKit/Core/Sources/Movie/MovieEdition.h"

#include "OrbelFoundation/Core/Sources/Geometry/Angle.h"
#include "OrbelFoundation/Core/Sources/Geometry/CGSize+Geometry.h"
#include "OrbelGraphics/Drawing/CGAffineTransform+Drawing.h"
#include "OrbelGraphics/Drawing/CGImage+Drawing.h"
#include "OrbelMovieKit/Core/Sources/Movie/MovieEditionCodingState.h"

#include <cmath>

namespace {

// The sine and cosine of a quarter turn in doubles miss 0 and ±1 by about 1e-16; drawn as they
// are, every pixel would be resampled across its neighbours. Quarter turns move whole pixels.
CGFloat snapped(CGFloat value)
{
    // 6e-17 becomes 0, while 0.5 is returned as it is.
    const CGFloat whole = std::round(value);
    return std::abs(value - whole) < 1e-9 ? whole : value;
}

CGAffineTransform snapped(const CGAffineTransform& t)
{
    return CGAffineTransformMake(snapped(t.a), snapped(t.b), snapped(t.c), snapped(t.d), snapped(t.tx), snapped(t.ty));
}

MovieEdition changedCopy(MovieEdition edition, void (MovieEdition::*change)())
{
    (edition.*change)();
    return edition;
}

} // namespace

MovieEdition::MovieEdition(const MovieEditionCodingState& state)
    : orientation(state.orientation()), horizontalFlipped(state.horizontalFlipped()),
      verticalFlipped(state.verticalFlipped())
{
}

MovieEdition MovieEdition::rotateLeft() const
{
    return changedCopy(*this, &MovieEdition::rotateLeftInPlace);
}

MovieEdition MovieEdition::rotateRight() const
{
    return changedCopy(*this, &MovieEdition::rotateRightInPlace);
}

MovieEdition MovieEdition::flipHorizontally() const
{
    return changedCopy(*this, &MovieEdition::flipHorizontallyInPlace);
}

MovieEdition MovieEdition::flipVertically() const
{
    return changedCopy(*this, &MovieEdition::flipVerticallyInPlace);
}

CGSize MovieEdition::applyToSize(CGSize size) const
{
    return orientation == Orientation::Right || orientation == Orientation::Left ? invertedSize(size) : size;
}

// A step added in place acts on a point before the steps already in t, so the code reads
// backwards. For Right with w = 100, the point (30, 5) is first moved to (-70, 5), then turned to
// (5, 70), which is (y, w - x).
CGAffineTransform MovieEdition::transformForSize(CGSize size) const
{
    const CGFloat w = size.width;
    const CGFloat h = size.height;
    CGAffineTransform t = CGAffineTransformIdentity;
    switch (orientation) {
    case Orientation::Right:
        t = CGAffineTransforms::withRad(PI_3_2);
        translateInPlace(t, -w, 0);
        break;
    case Orientation::Left:
        t = CGAffineTransforms::withRad(PI_1_2);
        translateInPlace(t, 0, -h);
        break;
    case Orientation::Down:
        t = CGAffineTransforms::withRad(PI_1_1);
        translateInPlace(t, -w, -h);
        break;
    case Orientation::Up: break;
    }
    // Added last, so the flips meet the point first and use the width and height of the unturned
    // picture. With w = 100, x = 30 is scaled to -30 and then moved to 70.
    if (horizontalFlipped) {
        translateInPlace(t, w, 0);
        scaleInPlace(t, -1, 1);
    }
    if (verticalFlipped) {
        translateInPlace(t, 0, h);
        scaleInPlace(t, 1, -1);
    }
    // Snapped at the end because the shifts carry the error too: multiplied by a width of 1920 it
    // is still below 1e-12, well within the 1e-9 limit.
    return snapped(t);
}

CGImageRef MovieEdition::applyToImage(const CGImageRef& image) const
{
    if (!image || isIdentity())
        return image;
    return applyAffineTransform(*image, transformForSize(size(*image)));
}

std::shared_ptr<MovieEditionCodingState> MovieEdition::codingState() const
{
    auto state = std::make_shared<MovieEditionCodingState>();
    state->setOrientation(orientation);
    state->setHorizontalFlipped(horizontalFlipped);
    state->setVerticalFlipped(verticalFlipped);
    return state;
}
