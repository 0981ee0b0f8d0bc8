#pragma once

#include "OrbelFoundation/Core/Sources/Geometry/Orientation.h"
#include "Platform/CoreGraphics/CGAffineTransform.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreGraphics/CGImage.h"

#include <memory>

class MovieEditionCodingState;

// The user's turn and mirrors of a movie's picture: a quarter-turn orientation and two flips.
// The flips act on the picture before it is turned. A plain value: copies are independent and
// usable on any thread. No equality is offered: two different values can show the same picture
// (Up with both flips looks like Down), so comparing them would mislead.
struct MovieEdition {
    using CodingState = MovieEditionCodingState;

    Orientation orientation = Orientation::Up;
    bool horizontalFlipped = false;
    bool verticalFlipped = false;

    static const MovieEdition identity;

    constexpr MovieEdition() = default;
    constexpr MovieEdition(Orientation orientation, bool horizontalFlipped, bool verticalFlipped)
        : orientation(orientation), horizontalFlipped(horizontalFlipped), verticalFlipped(verticalFlipped)
    {
    }
    explicit MovieEdition(const MovieEditionCodingState& state);

    bool isIdentity() const { return orientation == Orientation::Up && !horizontalFlipped && !verticalFlipped; }

    void rotateLeftInPlace() { turnLeft(orientation); }
    void rotateRightInPlace() { turnRight(orientation); }
    void flipHorizontallyInPlace() { horizontalFlipped = !horizontalFlipped; }
    void flipVerticallyInPlace() { verticalFlipped = !verticalFlipped; }

    MovieEdition rotateLeft() const;
    MovieEdition rotateRight() const;
    MovieEdition flipHorizontally() const;
    MovieEdition flipVertically() const;

    // The size with its sides exchanged for a quarter turn (Right, Left); flips never change it.
    CGSize applyToSize(CGSize size) const;
    // The transform that draws a w × h picture turned and mirrored into a bitmap of the edited
    // size, y up: a point (x, y) lands at (y, w - x) for Right, (h - y, x) for Left and
    // (w - x, h - y) for Down, after the flips replaced x by w - x and y by h - y.
    CGAffineTransform transformForSize(CGSize size) const;
    // The image turned and mirrored; the very same image for the identity. Nothing when no
    // bitmap can be made for the result (the callers treat it as a failed picture).
    CGImageRef applyToImage(const CGImageRef& image) const;

    std::shared_ptr<MovieEditionCodingState> codingState() const;
};

inline constexpr MovieEdition MovieEdition::identity{};
