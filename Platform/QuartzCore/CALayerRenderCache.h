#pragma once

// The pictures a layer keeps of its own look between frames, and what each was made for.

#include "Platform/CoreGraphics/CGColor.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/QuartzCore/CALayer.h"

#include <QTransform>

#include <cstdint>
#include <string>

struct CALayer::RenderCache {
    // What a picture shows: the values of the look it was made from. Colours and images are
    // immutable, so a change of them is a change of the reference.
    struct PictureKey {
        Part part = Part::Whole;
        CGRect bounds{};
        CGColorRef background;
        CGColorRef border;
        CGFloat borderWidth = 0;
        CGFloat cornerRadius = 0;
        CGImageRef image;
        CGImageRef mask;
        std::string gravity;
        CGFloat contentsScale = 1;
        bool masksToBounds = false;
        bool flippedScreen = false;

        bool operator==(const PictureKey& o) const
        {
            return part == o.part && CGRectEqualToRect(bounds, o.bounds) && background == o.background
                && border == o.border && borderWidth == o.borderWidth && cornerRadius == o.cornerRadius
                && image == o.image && mask == o.mask && gravity == o.gravity && contentsScale == o.contentsScale
                && masksToBounds == o.masksToBounds && flippedScreen == o.flippedScreen;
        }
    };

    struct Picture {
        PictureKey key;
        CGImageRef image;
        // From the layer's coordinates to the picture's pixels.
        QTransform layerToPicture;
        // From the layer's coordinates to the device's pixels, when the picture was made.
        QTransform madeFor;
        // The same at the layer's last composition: a change means the layer moves.
        QTransform lastShownAt;
    };

    Picture pictures[2]; // the whole look, or what lies under the sublayers; the border over them
    // The mask's picture and what it was made for.
    CGImageRef mask;
    const CALayer* maskLayer = nullptr;
    std::uint64_t maskGeneration = 0;
    CGRect maskBounds{};
    CGFloat maskScale = 0;
    bool maskFlipped = false;
};
