#pragma once

// What the sources of CALayer share: the layer's own, its animations and its rendering.

#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/QuartzCore/CATransactionGroup.h"

#include <map>
#include <string>
#include <vector>

struct CALayer::RunningAnimation {
    std::string key;
    CAAnimationRef animation;
    std::vector<CATransactionGroupRef> groups;
    bool started = false;
    bool stopped = false;
};

struct CALayer::BackingStore {
    CGImageRef image;
    CGSize size{};
    CGFloat scale = 0;
    bool flippedScreen = false;
    std::map<std::string, CAValue> extra;
};

namespace CALayerInternal {

using State = CALayer::State;

CAValue getKey(const State& s, const std::string& path);

// False when the path is unknown or the value of another kind.
bool setKey(State& s, const std::string& path, const CAValue& v);

// Sublayer space to superlayer space: the anchor point goes to the position, turned by the
// transform; a flipped superlayer measures y down from the top of its bounds.
CGAffineTransform placement(const State& s, const CGRect& parentBounds, bool parentFlipped);

// A bitmap of `size` points at `scale` pixels a point; nullptr when it would be empty or larger
// than any picture a layer shows.
CGContextRef makeBitmap(CGSize size, CGFloat scale);

} // namespace CALayerInternal
