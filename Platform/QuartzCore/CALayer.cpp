/*
 * Holds a layer's model values, its place in the tree, and the steps that turn its content into a
 * bitmap. Property setters funnel into changeValue, which writes the value through setKey, resizes
 * sublayers when the bounds size changes, may start an implicit animation, and reports the change.
 * didChange carries that report up through the owners, where an owner is the superlayer or, for a
 * mask, the masked layer. Geometry queries build on placement, the transform from a layer's own
 * space to its parent's. Drawing goes from ensureBackingStore through display to drawContent, and
 * can use on-screen values in place of the model ones.
 */
#include "Platform/QuartzCore/CALayer.h"

#include "Platform/CoreGraphics/CGColorSpace.h"
#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/QuartzCore/CAAnimationClock.h"
#include "Platform/QuartzCore/CALayerInternal.h"
#include "Platform/QuartzCore/CALayerRenderCache.h"
#include "Platform/QuartzCore/CATransaction.h"
#include "Platform/QuartzCore/CATransactionGroup.h"

#include <algorithm>
#include <cmath>
#include <set>

using namespace CALayerInternal;

namespace {

// Whole property names that get a basic animation by default. The text and gradient names have no
// field in State, so getKey and setKey find them in its extra map.
const std::set<std::string>& animatableKeys()
{
    static const std::set<std::string> keys = {
        "bounds", "position", "anchorPoint", "zPosition", "opacity", "backgroundColor", "borderColor", "borderWidth",
        "cornerRadius", "transform", "contents",
        // Text and gradient layers.
        "foregroundColor", "fontSize", "colors", "locations", "startPoint", "endPoint"};
    return keys;
}

// Cuts a key path at its first dot, so "bounds.size.width" gives "bounds"; a path without a dot
// comes back whole. Actions are looked up and run under this shorter name.
std::string propertyOf(const std::string& keyPath)
{
    const auto dot = keyPath.find('.');
    return dot == std::string::npos ? keyPath : keyPath.substr(0, dot);
}

// Gives null when the value holds another type, which lets setKey test the type and read the value
// in one step.
template <typename T>
const T* as(const CAValue& value)
{
    return std::get_if<T>(&value);
}

} // namespace

namespace CALayerInternal {

// Reads a model or presentation state by key path. An unknown path gives the empty value, so a
// caller can't tell it from a property that is unset.
CAValue getKey(const State& s, const std::string& path)
{
    if (path == "bounds")
        return s.bounds;
    if (path == "bounds.origin")
        return s.bounds.origin;
    if (path == "bounds.origin.x")
        return double(s.bounds.origin.x);
    if (path == "bounds.origin.y")
        return double(s.bounds.origin.y);
    if (path == "bounds.size")
        return s.bounds.size;
    if (path == "bounds.size.width")
        return double(s.bounds.size.width);
    if (path == "bounds.size.height")
        return double(s.bounds.size.height);
    if (path == "position")
        return s.position;
    if (path == "position.x")
        return double(s.position.x);
    if (path == "position.y")
        return double(s.position.y);
    if (path == "anchorPoint")
        return s.anchorPoint;
    if (path == "zPosition")
        return double(s.zPosition);
    if (path == "opacity")
        return s.opacity;
    // An absent colour is reported as the empty value rather than as a null colour, matching what
    // setKey accepts to clear it.
    if (path == "backgroundColor")
        return s.backgroundColor ? CAValue(s.backgroundColor) : CAValue();
    if (path == "borderColor")
        return s.borderColor ? CAValue(s.borderColor) : CAValue();
    if (path == "borderWidth")
        return double(s.borderWidth);
    if (path == "cornerRadius")
        return double(s.cornerRadius);
    if (path == "transform")
        return s.transform;
    // The sub-paths of transform aren't stored: they are worked out from the matrix on each read.
    if (path.rfind("transform.", 0) == 0) {
        const CATransform3DAffineParts p = CATransform3DGetAffineParts(s.transform);
        if (path == "transform.rotation" || path == "transform.rotation.z")
            return p.angle;
        // One number has to stand for two axes, so the mean is given: scales of 2 and 4 read as 3.
        // Writing this path sets both axes alike.
        if (path == "transform.scale")
            return (p.sx + p.sy) / 2;
        if (path == "transform.scale.x")
            return p.sx;
        if (path == "transform.scale.y")
            return p.sy;
        if (path == "transform.translation")
            return CGSizeMake(p.tx, p.ty);
        if (path == "transform.translation.x")
            return p.tx;
        if (path == "transform.translation.y")
            return p.ty;
        return {};
    }
    if (path == "contents")
        return s.contents ? CAValue(s.contents) : CAValue();
    // Anything without a field of its own is looked up by its full path, dots included.
    if (const auto found = s.extra.find(path); found != s.extra.end())
        return found->second;
    return {};
}

// Writes a value by key path and returns whether it was taken. A value of the wrong type, or an
// unknown path, leaves the state as it was and returns false, and changeValue then stops without
// resizing, animating or notifying.
bool setKey(State& s, const std::string& path, const CAValue& v)
{
    const double* number = as<double>(v);
    const CGPoint* point = as<CGPoint>(v);
    const CGSize* size = as<CGSize>(v);
    const bool none = std::holds_alternative<std::monostate>(v);
    if (path == "bounds") {
        if (auto r = as<CGRect>(v)) {
            s.bounds = *r;
            return true;
        }
        return false;
    }
    if (path == "bounds.origin") {
        if (point) {
            s.bounds.origin = *point;
            return true;
        }
        return false;
    }
    if (path == "bounds.origin.x") {
        if (number) {
            s.bounds.origin.x = *number;
            return true;
        }
        return false;
    }
    if (path == "bounds.origin.y") {
        if (number) {
            s.bounds.origin.y = *number;
            return true;
        }
        return false;
    }
    if (path == "bounds.size") {
        if (size) {
            s.bounds.size = *size;
            return true;
        }
        return false;
    }
    if (path == "bounds.size.width") {
        if (number) {
            s.bounds.size.width = *number;
            return true;
        }
        return false;
    }
    if (path == "bounds.size.height") {
        if (number) {
            s.bounds.size.height = *number;
            return true;
        }
        return false;
    }
    if (path == "position") {
        if (point) {
            s.position = *point;
            return true;
        }
        return false;
    }
    if (path == "position.x") {
        if (number) {
            s.position.x = *number;
            return true;
        }
        return false;
    }
    if (path == "position.y") {
        if (number) {
            s.position.y = *number;
            return true;
        }
        return false;
    }
    if (path == "anchorPoint") {
        if (point) {
            s.anchorPoint = *point;
            return true;
        }
        return false;
    }
    if (path == "zPosition") {
        if (number) {
            s.zPosition = *number;
            return true;
        }
        return false;
    }
    if (path == "opacity") {
        if (number) {
            // Opacity is the one number limited here, so 1.5 is stored as 1; the other numbers are
            // stored as given.
            s.opacity = std::clamp(*number, 0.0, 1.0);
            return true;
        }
        return false;
    }
    if (path == "borderWidth") {
        if (number) {
            s.borderWidth = *number;
            return true;
        }
        return false;
    }
    if (path == "cornerRadius") {
        if (number) {
            s.cornerRadius = *number;
            return true;
        }
        return false;
    }
    if (path == "backgroundColor" || path == "borderColor") {
        CGColorRef& target = path == "backgroundColor" ? s.backgroundColor : s.borderColor;
        if (auto color = as<CGColorRef>(v)) {
            target = *color;
            return true;
        }
        // The empty value clears the colour. For properties such as position or opacity it is
        // refused instead.
        if (none) {
            target = nullptr;
            return true;
        }
        return false;
    }
    if (path == "contents") {
        if (auto image = as<CGImageRef>(v)) {
            s.contents = *image;
            return true;
        }
        if (none) {
            s.contents = nullptr;
            return true;
        }
        return false;
    }
    if (path == "transform") {
        if (auto t = as<CATransform3D>(v)) {
            s.transform = *t;
            return true;
        }
        return false;
    }
    if (path.rfind("transform.", 0) == 0) {
        // Takes the matrix apart, changes one part and builds it anew, so setting the rotation
        // keeps the scale and translation found in the parts. Nothing is stored until the path and
        // type have been accepted.
        CATransform3DAffineParts p = CATransform3DGetAffineParts(s.transform);
        if (path == "transform.translation") {
            if (!size)
                return false;
            p.tx = size->width;
            p.ty = size->height;
        } else {
            if (!number)
                return false;
            if (path == "transform.rotation" || path == "transform.rotation.z")
                p.angle = *number;
            else if (path == "transform.scale")
                p.sx = p.sy = *number;
            else if (path == "transform.scale.x")
                p.sx = *number;
            else if (path == "transform.scale.y")
                p.sy = *number;
            else if (path == "transform.translation.x")
                p.tx = *number;
            else if (path == "transform.translation.y")
                p.ty = *number;
            else
                return false;
        }
        s.transform = CATransform3DMakeWithAffineParts(p);
        return true;
    }
    // Only keys already in the map can be set here; setExtraValue is what adds a new one.
    if (const auto found = s.extra.find(path); found != s.extra.end()) {
        // An entry keeps its type once it has a value: a number can't replace a colour. The empty
        // value may replace anything, and anything may replace it.
        if (!none && !std::holds_alternative<std::monostate>(found->second) && found->second.index() != v.index())
            return false;
        found->second = v;
        return true;
    }
    return false;
}

// Builds the transform from a layer's own space to its parent's. The anchor point is moved to the
// origin first, so the layer's transform turns and scales about it, and then it is moved to
// position. Changing this order would make rotation swing the layer around another point.
CGAffineTransform placement(const State& s, const CGRect& parentBounds, bool parentFlipped)
{
    const CGSize size = s.bounds.size;
    CGAffineTransform m = CGAffineTransformMakeTranslation(-(s.bounds.origin.x + s.anchorPoint.x * size.width),
                                                           -(s.bounds.origin.y + s.anchorPoint.y * size.height));
    m = CGAffineTransformConcat(m, CATransform3DGetAffineTransform(s.transform));
    m = CGAffineTransformConcat(m, CGAffineTransformMakeTranslation(s.position.x, s.position.y));
    // Mirrors y inside the parent's bounds as the last step, after the layer is placed. With
    // parent bounds from 0 to 100, y = 30 becomes 0 + 100 - 30 = 70.
    if (parentFlipped)
        m = CGAffineTransformConcat(
            m, CGAffineTransformMake(1, 0, 0, -1, 0, CGRectGetMinY(parentBounds) + CGRectGetMaxY(parentBounds)));
    return m;
}

// Creates a premultiplied bitmap, 8 bits per component, for a size in points. Returns null when
// either side comes to zero pixels or more than 16384, so callers must check.
CGContextRef makeBitmap(CGSize size, CGFloat scale)
{
    // Partial pixels round up, but the small subtraction keeps rounding noise from adding one:
    // 200.0000001 gives 200, while 200.2 gives 201. A negative size counts as zero.
    const auto width = std::size_t(std::ceil(std::max<CGFloat>(size.width, 0) * scale - 1e-6));
    const auto height = std::size_t(std::ceil(std::max<CGFloat>(size.height, 0) * scale - 1e-6));
    if (width == 0 || height == 0 || width > 16384 || height > 16384)
        return nullptr;
    return CGBitmapContextCreate(nullptr, width, height, 8, 0, CGColorSpaceCreateDeviceRGB(),
                                 kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
}

} // namespace CALayerInternal

CALayer::CALayer() = default;

// Copies the property values and display settings only. The copy starts outside any tree, with no
// sublayers, mask, delegate, actions, animations or backing store. The shared-ownership base is
// built fresh, because the copy is a separate object with its own owners.
CALayer::CALayer(const CALayer& other)
    : std::enable_shared_from_this<CALayer>(), m_state(other.m_state), m_hidden(other.m_hidden),
      m_masksToBounds(other.m_masksToBounds), m_geometryFlipped(other.m_geometryFlipped),
      m_needsDisplayOnBoundsChange(other.m_needsDisplayOnBoundsChange), m_autoresizingMask(other.m_autoresizingMask),
      m_contentsGravity(other.m_contentsGravity), m_contentsScale(other.m_contentsScale), m_name(other.m_name)
{
}

CALayer::~CALayer()
{
    // Sublayers and the mask may be held by others and outlive this layer. Their links back are
    // plain pointers and would dangle if they weren't cleared.
    for (auto& sublayer : m_sublayers)
        sublayer->m_superlayer = nullptr;
    if (m_mask)
        m_mask->m_maskedLayer = nullptr;
    // Animations still running end with the layer: their transactions must not wait forever.
    for (auto& running : m_animations)
        if (!running->stopped)
            for (auto& group : running->groups)
                group->leave();
}

std::shared_ptr<CALayer> CALayer::makeCopy() const
{
    return std::shared_ptr<CALayer>(new CALayer(*this));
}

// Geometry -------------------------------------------------------------------------------

void CALayer::setBounds(CGRect bounds)
{
    changeValue("bounds", bounds);
}
void CALayer::setPosition(CGPoint position)
{
    changeValue("position", position);
}
void CALayer::setAnchorPoint(CGPoint anchorPoint)
{
    changeValue("anchorPoint", anchorPoint);
}
void CALayer::setZPosition(CGFloat zPosition)
{
    changeValue("zPosition", double(zPosition));
}
void CALayer::setTransform(const CATransform3D& transform)
{
    changeValue("transform", transform);
}
void CALayer::setOpacity(float opacity)
{
    changeValue("opacity", double(opacity));
}
void CALayer::setBackgroundColor(CGColorRef color)
{
    changeValue("backgroundColor", color ? CAValue(color) : CAValue());
}
void CALayer::setBorderColor(CGColorRef color)
{
    changeValue("borderColor", color ? CAValue(color) : CAValue());
}
void CALayer::setBorderWidth(CGFloat width)
{
    changeValue("borderWidth", double(width));
}
void CALayer::setCornerRadius(CGFloat radius)
{
    changeValue("cornerRadius", double(radius));
}
void CALayer::setContents(CGImageRef contents)
{
    changeValue("contents", contents ? CAValue(contents) : CAValue());
}

// The box around the bounds after placement. A parent's flip is left out here, and setFrame leaves
// it out too, so both speak of the same coordinates.
CGRect CALayer::frame() const
{
    return CGRectApplyAffineTransform(m_state.bounds, placement(m_state, CGRectZero, false));
}

// There is no stored frame: this derives position and bounds size from it, and leaves the bounds
// origin and the transform alone. With the anchor at (0.5, 0.5), a frame at (10, 20) of 100 by 50
// gives position (60, 45). A negative width or height is normalised first.
void CALayer::setFrame(CGRect frame)
{
    frame = CGRectStandardize(frame);
    const CGPoint anchor = m_state.anchorPoint;
    // Both changes belong to one frame change: the host hears of them once.
    changeValue(
        "position",
        CGPointMake(frame.origin.x + anchor.x * frame.size.width, frame.origin.y + anchor.y * frame.size.height));
    // Under a transform the frame is the box around the turned bounds: the bounds take the size
    // that the transform maps onto the frame's (a layer turned a quarter and scaled by 2, given a
    // 400 by 200 frame, gets 100 by 200 bounds).
    CGSize size = frame.size;
    const CGAffineTransform t = CATransform3DGetAffineTransform(m_state.transform);
    if (!CGAffineTransformIsIdentity(t)) {
        const CGFloat det = t.a * t.d - t.b * t.c;
        // A transform that flattens the layer, such as a scale of 0, has no inverse. The frame's
        // size is then used for the bounds unchanged.
        if (det != 0 && std::isfinite(det)) {
            const CGAffineTransform inverse = CGAffineTransformInvert(t);
            size = CGRectApplyAffineTransform(CGRectMake(0, 0, frame.size.width, frame.size.height), inverse).size;
        }
    }
    CGRect bounds = m_state.bounds;
    bounds.size = size;
    changeValue("bounds", bounds);
}

CGAffineTransform CALayer::affineTransform() const
{
    return CATransform3DGetAffineTransform(m_state.transform);
}

// Unlike frame, this takes the owner's flipped geometry into account. A layer without an owner is
// placed as if in an unflipped parent.
CGAffineTransform CALayer::toSuperlayer() const
{
    const CALayer* up = owner();
    return placement(m_state, up ? up->m_state.bounds : CGRectZero, up && up->m_geometryFlipped);
}

// Joins the placements from this layer upwards, each applied after the ones below it. The root's
// own placement is included, so the result is the space in which the root itself is placed, not
// the root's bounds space.
CGAffineTransform CALayer::toRootSpace() const
{
    CGAffineTransform m = CGAffineTransformIdentity;
    for (const CALayer* layer = this; layer; layer = layer->owner())
        m = CGAffineTransformConcat(m, layer->toSuperlayer());
    return m;
}

// Goes up to the shared root space and down again through the inverse of the other layer's path.
// With a null layer, or one in another tree, there is no common way down and the point stays in
// this tree's root space.
CGPoint CALayer::convertPointToLayer(CGPoint point, const CALayer* layer) const
{
    const CGPoint inRoot = CGPointApplyAffineTransform(point, toRootSpace());
    if (!layer || const_cast<CALayer*>(layer)->root() != const_cast<CALayer*>(this)->root())
        return inRoot;
    return CGPointApplyAffineTransform(inRoot, CGAffineTransformInvert(layer->toRootSpace()));
}

// The reverse of convertPointToLayer: with a null or unrelated layer the point is taken to be in
// root space already.
CGPoint CALayer::convertPointFromLayer(CGPoint point, const CALayer* layer) const
{
    CGPoint inRoot = point;
    if (layer && const_cast<CALayer*>(layer)->root() == const_cast<CALayer*>(this)->root())
        inRoot = CGPointApplyAffineTransform(point, layer->toRootSpace());
    return CGPointApplyAffineTransform(inRoot, CGAffineTransformInvert(toRootSpace()));
}

bool CALayer::containsPoint(CGPoint point) const
{
    return CGRectContainsPoint(m_state.bounds, point);
}

// Expects the point in the superlayer's space, converts it to this layer's own, and passes that on
// to the sublayers, for which it is again the superlayer's space. Returns the frontmost layer hit,
// or null.
CALayer* CALayer::hitTest(CGPoint point)
{
    // Hides the whole subtree from hits, not just this layer. The negated test also catches an
    // opacity that is not a number.
    if (m_hidden || !(m_state.opacity > 0))
        return nullptr;
    const CGPoint local = CGPointApplyAffineTransform(point, CGAffineTransformInvert(toSuperlayer()));
    const bool inside = containsPoint(local);
    // Sublayers can reach outside the bounds and still be hit; only a layer that masks to its
    // bounds rules them out here.
    if (m_masksToBounds && !inside)
        return nullptr;
    // Front to back: the reverse of the drawing order.
    std::vector<CALayer*> ordered;
    for (const auto& sublayer : m_sublayers)
        ordered.push_back(sublayer.get());
    // The sort must be stable: sublayers of equal zPosition keep their list order, so when walked
    // backwards the later one is tried first. Sorting a separate list leaves m_sublayers
    // untouched.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](CALayer* a, CALayer* b) { return a->m_state.zPosition < b->m_state.zPosition; });
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it)
        if (CALayer* hit = (*it)->hitTest(local))
            return hit;
    return inside ? this : nullptr;
}

void CALayer::setAffineTransform(const CGAffineTransform& transform)
{
    setTransform(CATransform3DMakeAffineTransform(transform));
}

void CALayer::setGeometryFlipped(bool flipped)
{
    if (m_geometryFlipped == flipped)
        return;
    m_geometryFlipped = flipped;
    // The picture drawn so far depends on the orientation and must be redrawn. A layer without a
    // backing store isn't made to draw by this.
    m_needsDisplay = m_needsDisplay || m_backing != nullptr;
    didChange();
}

// Adjusts sublayers after this layer's size has changed, so the new bounds must be stored before
// the call; only the old size is passed in. Each sublayer is moved by setFrame, which lets its own
// sublayers be resized in turn and its changes animate.
void CALayer::resizeSublayers(CGSize oldSize)
{
    const CGSize newSize = m_state.bounds.size;
    const CGFloat dw = newSize.width - oldSize.width, dh = newSize.height - oldSize.height;
    if (dw == 0 && dh == 0)
        return;
    // The change is shared among the flexible parts, as views do.
    const auto share = [](CGFloat delta, CGFloat before, bool minFlexible, bool sizeFlexible, bool maxFlexible,
                          CGFloat& origin, CGFloat& length) {
        const int parts = int(minFlexible) + int(sizeFlexible) + int(maxFlexible);
        if (parts == 0)
            return;
        (void)before;
        // If the width grows from 100 to 130 and both margins and the width are flexible, each
        // takes 10: a sublayer at x 10 with width 50 ends at x 20 with width 60. The last 10 fall
        // to the far margin, which needs no step of its own.
        const CGFloat each = delta / parts;
        if (minFlexible)
            origin += each;
        // Shrinking stops at zero, so the share can't produce a negative length.
        if (sizeFlexible)
            length = std::max<CGFloat>(0, length + each);
    };
    for (const auto& sublayer : m_sublayers) {
        const CAAutoresizingMask mask = sublayer->m_autoresizingMask;
        if (mask == kCALayerNotSizable)
            continue;
        CGRect f = sublayer->frame();
        share(dw, oldSize.width, mask & kCALayerMinXMargin, mask & kCALayerWidthSizable, mask & kCALayerMaxXMargin,
              f.origin.x, f.size.width);
        share(dh, oldSize.height, mask & kCALayerMinYMargin, mask & kCALayerHeightSizable, mask & kCALayerMaxYMargin,
              f.origin.y, f.size.height);
        sublayer->setFrame(f);
    }
}

// The tree ---------------------------------------------------------------------------------

void CALayer::adopt(const std::shared_ptr<CALayer>& layer)
{
    if (layer->m_superlayer)
        layer->removeFromSuperlayer();
    if (layer->m_maskedLayer)
        layer->m_maskedLayer->setMask(nullptr);
    layer->m_superlayer = this;
}

void CALayer::setSublayers(std::vector<std::shared_ptr<CALayer>> sublayers)
{
    // Works on a copy, since each removal edits m_sublayers during the loop.
    const auto old = m_sublayers;
    for (const auto& layer : old)
        layer->removeFromSuperlayer();
    for (const auto& layer : sublayers)
        if (layer && layer.get() != this)
            addSublayer(layer);
    didChange();
}

// A layer that is already a sublayer here isn't added twice: it moves to the end of the list.
void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer)
{
    insertSublayerAtIndex(layer, m_sublayers.size());
}

// Inserts a layer or moves it within the list. The index refers to the list as it is before the
// call, and one past the end means the end. A null layer, or this layer itself, is ignored.
void CALayer::insertSublayerAtIndex(const std::shared_ptr<CALayer>& layer, std::size_t index)
{
    if (!layer || layer.get() == this)
        return;
    // Keep it alive while it moves.
    const std::shared_ptr<CALayer> keep = layer;
    if (layer->m_superlayer == this) {
        const auto it = std::find(m_sublayers.begin(), m_sublayers.end(), layer);
        const auto from = std::size_t(it - m_sublayers.begin());
        m_sublayers.erase(it);
        // Taking the layer out shifts the later ones down by one. Moving A to index 2 in A, B, C
        // means before C: after the removal that is index 1, giving B, A, C.
        if (index > from)
            --index;
    } else {
        adopt(layer);
    }
    index = std::min(index, m_sublayers.size());
    m_sublayers.insert(m_sublayers.begin() + std::ptrdiff_t(index), layer);
    didChange();
}

// If the sibling isn't in the list, the layer goes to the end.
void CALayer::insertSublayerBelow(const std::shared_ptr<CALayer>& layer, const CALayer* sibling)
{
    const auto it =
        std::find_if(m_sublayers.begin(), m_sublayers.end(), [&](const auto& l) { return l.get() == sibling; });
    if (it == m_sublayers.end())
        return addSublayer(layer);
    insertSublayerAtIndex(layer, std::size_t(it - m_sublayers.begin()));
}

// If the sibling isn't in the list, the layer goes to the front of it, behind the others of equal
// zPosition.
void CALayer::insertSublayerAbove(const std::shared_ptr<CALayer>& layer, const CALayer* sibling)
{
    const auto it =
        std::find_if(m_sublayers.begin(), m_sublayers.end(), [&](const auto& l) { return l.get() == sibling; });
    if (it == m_sublayers.end())
        return insertSublayerAtIndex(layer, 0);
    insertSublayerAtIndex(layer, std::size_t(it - m_sublayers.begin()) + 1);
}

// Does nothing when the old layer isn't a sublayer here or is the same as the new one. A null new
// layer simply removes the old one.
void CALayer::replaceSublayer(const CALayer* oldLayer, const std::shared_ptr<CALayer>& newLayer)
{
    const auto it =
        std::find_if(m_sublayers.begin(), m_sublayers.end(), [&](const auto& l) { return l.get() == oldLayer; });
    if (it == m_sublayers.end() || it->get() == newLayer.get())
        return;
    // The index is taken before the removal and then names the gap left behind. If the new layer
    // is already a sublayer, insertSublayerAtIndex corrects for its move: replacing C by A in A,
    // B, C gives B, A.
    const auto index = std::size_t(it - m_sublayers.begin());
    const std::shared_ptr<CALayer> removed = *it;
    removed->removeFromSuperlayer();
    if (newLayer)
        insertSublayerAtIndex(newLayer, index);
}

void CALayer::removeFromSuperlayer()
{
    CALayer* parent = m_superlayer;
    if (!parent)
        return;
    // The parent's list may hold the last reference. Without this one, erasing the entry could
    // destroy the layer while its members are still in use below.
    const std::shared_ptr<CALayer> keep = shared_from_this();
    auto& list = parent->m_sublayers;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& l) { return l.get() == this; }), list.end());
    m_superlayer = nullptr;
    parent->didChange();
}

void CALayer::setHidden(bool hidden)
{
    if (m_hidden == hidden)
        return;
    m_hidden = hidden;
    didChange();
}

void CALayer::setMasksToBounds(bool masks)
{
    if (m_masksToBounds == masks)
        return;
    m_masksToBounds = masks;
    didChange();
}

// Links both ways: this layer owns the mask, and the mask points back with a plain pointer. The
// mask is first taken from its superlayer or from another layer it masks, so that it keeps a
// single owner.
void CALayer::setMask(std::shared_ptr<CALayer> mask)
{
    if (mask.get() == this || mask == m_mask)
        return;
    if (m_mask)
        m_mask->m_maskedLayer = nullptr;
    if (mask) {
        mask->removeFromSuperlayer();
        if (mask->m_maskedLayer)
            mask->m_maskedLayer->setMask(nullptr);
        mask->m_maskedLayer = this;
    }
    m_mask = std::move(mask);
    didChange();
}

void CALayer::setContentsGravity(std::string gravity)
{
    m_contentsGravity = std::move(gravity);
    didChange();
}

// Zero, negative, infinite and not-a-number scales are ignored, so the bitmap size worked out from
// the scale stays meaningful.
void CALayer::setContentsScale(CGFloat scale)
{
    if (!(scale > 0) || !std::isfinite(scale) || scale == m_contentsScale)
        return;
    m_contentsScale = scale;
    didChange();
}

// Changes, actions and the host ---------------------------------------------------------------

CALayer* CALayer::owner() const
{
    return m_superlayer ? m_superlayer : m_maskedLayer;
}

CALayer* CALayer::root()
{
    CALayer* layer = this;
    while (CALayer* up = layer->owner())
        layer = up;
    return layer;
}

// True when this layer or one above it has a host handler. changeValue doesn't look for implicit
// animations otherwise.
bool CALayer::isShownByHost()
{
    for (CALayer* layer = this; layer; layer = layer->owner())
        if (layer->m_hostHandler)
            return true;
    return false;
}

void CALayer::setHostNeedsDisplayHandler(std::function<void()> handler)
{
    m_hostHandler = std::move(handler);
    // Re-arms the notice, so the next change reaches the new handler even if the old one had
    // already been called.
    m_hostNotified = false;
}

// Raises the generation of this layer and of each owner above it, so a change deep in the tree
// shows in the root's number too. A handler on the way is called once, and later changes leave it
// alone while m_hostNotified stays set.
void CALayer::didChange()
{
    for (CALayer* layer = this; layer; layer = layer->owner()) {
        ++layer->m_generation;
        if (!layer->m_hostHandler || layer->m_hostNotified)
            continue;
        // Set before the call, so a change made inside the handler doesn't call it again.
        layer->m_hostNotified = true;
        // A copy: the handler may replace itself.
        const std::function<void()> handler = layer->m_hostHandler;
        handler();
    }
}

void CALayer::contentDidChange()
{
    m_needsDisplay = true;
    didChange();
}

const CAValue& CALayer::extraValue(const std::string& key) const
{
    // A shared empty value allows returning a reference for a missing key without adding an entry
    // to the map.
    static const CAValue none;
    const auto found = m_state.extra.find(key);
    return found == m_state.extra.end() ? none : found->second;
}

// The first value for a key is stored directly, without an animation, as there is nothing to
// animate from. Later ones go through changeValue, where they can animate and where a value of
// another type is refused.
void CALayer::setExtraValue(const std::string& key, CAValue value)
{
    if (!m_state.extra.count(key)) {
        m_state.extra[key] = std::move(value);
        didChange();
        return;
    }
    changeValue(key, value);
}

void CALayer::setValueForKeyPath(const std::string& keyPath, const CAValue& value)
{
    changeValue(keyPath, value);
}

// The common path for property changes. It notes the old on-screen value, stores the new one, lets
// the size change spread to sublayers, starts the action, and reports last, when the state is
// complete.
void CALayer::changeValue(const std::string& keyPath, const CAValue& value)
{
    const std::string key = propertyOf(keyPath);
    // What is on screen before the change, where an action may animate from it.
    const bool mayAnimate = !CATransaction::disableActions() && isShownByHost();
    // Must be read before setKey, and for the whole property: setting "position.x" animates
    // "position". Reading what is on screen lets a change made in mid-animation start from where
    // the layer appears to be.
    const CAValue before = mayAnimate ? presentationValueForKeyPath(key) : CAValue();
    const CGSize oldSize = m_state.bounds.size;
    if (!setKey(m_state, keyPath, value))
        return;
    // Moving only the bounds origin scrolls the content and leaves sublayer frames alone.
    if (key == "bounds" && !(oldSize == m_state.bounds.size)) {
        resizeSublayers(oldSize);
        if (m_needsDisplayOnBoundsChange)
            m_needsDisplay = true;
    }
    if (mayAnimate)
        runAction(key, before);
    didChange();
}

// Contents fade from one image to the next, the other listed properties run a basic animation, and
// the rest change at once.
CAAnimationRef CALayer::defaultActionForKey(const std::string& key)
{
    if (key == "contents") {
        auto fade = CATransition::animation();
        fade->setType(kCATransitionFade);
        return fade;
    }
    if (animatableKeys().count(key))
        return CABasicAnimation::animationWithKeyPath(key);
    return nullptr;
}

// Asks in a fixed order: the transaction, the delegate, the layer's own actions, then the default.
CAAnimationRef CALayer::actionForKey(const std::string& key)
{
    if (CATransaction::disableActions())
        return nullptr;
    if (const auto delegate = m_delegate.lock())
        if (std::optional<CAAnimationRef> answer = delegate->actionForLayer(*this, key))
            return *answer;
    if (const auto found = m_actions.find(key); found != m_actions.end())
        return found->second;
    return defaultActionForKey(key);
}

// Turns a property change into an animation. It runs after the model holds the new value and takes
// the former on-screen value as before.
void CALayer::runAction(const std::string& key, const CAValue& before)
{
    const CAAnimationRef action = actionForKey(key);
    if (!action)
        return;
    // Compares the new model value with what was on screen, not with the old model value. Setting
    // the same target again during an animation therefore still counts as a change.
    if (CAValueEqual(before, valueForKeyPath(key)))
        return;
    // The action may be shared, for instance from m_actions, and the settings below belong to this
    // one change, so they go on a copy.
    const CAAnimationRef animation = action->copy();
    if (!(animation->duration() > 0))
        animation->setDuration(CATransaction::animationDuration());
    // A transaction of no duration applies its changes at once.
    if (!(animation->duration() > 0))
        return;
    if (!animation->timingFunction())
        animation->setTimingFunction(CATransaction::animationTimingFunction());
    if (auto* basic = dynamic_cast<CABasicAnimation*>(animation.get())) {
        if (basic->keyPath().empty())
            basic->setKeyPath(key);
        // A start value chosen by the action is kept; only an open one is filled in.
        if (std::holds_alternative<std::monostate>(basic->fromValue()))
            basic->setFromValue(before);
    }
    if (auto* transition = dynamic_cast<CATransition*>(animation.get()); transition && key == "contents") {
        // The new image is already in place, so the transition needs to be given the old one.
        // Without an old image it gets null.
        if (const auto* image = as<CGImageRef>(before))
            transition->setPreviousContents(*image);
        else
            transition->setPreviousContents(nullptr);
    }
    addAnimation(animation, key);
}

CAValue CALayer::valueForKeyPath(const std::string& keyPath) const
{
    return getKey(m_state, keyPath);
}

CAValue CALayer::presentationValueForKeyPath(const std::string& keyPath) const
{
    // With no animations the presentation equals the model, and the state at the current time
    // needn't be worked out.
    if (m_animations.empty())
        return getKey(m_state, keyPath);
    return getKey(presentationState(CACurrentMediaTime()), keyPath);
}

// Display --------------------------------------------------------------------------------------

void CALayer::setNeedsDisplay()
{
    m_needsDisplay = true;
    didChange();
}

void CALayer::displayIfNeeded()
{
    if (m_needsDisplay)
        display();
}

// Redraws the content into the backing store, using the current m_state and m_drawingFlipped.
// ensureBackingStore swaps in on-screen values around this call.
void CALayer::display()
{
    // Cleared before drawing, so a request for another redraw made by the drawing code isn't lost.
    m_needsDisplay = false;
    // A delegate that answers true has taken over the display, so the layer's own picture is
    // dropped.
    if (const auto delegate = m_delegate.lock())
        if (delegate->displayLayer(*this)) {
            m_backing.reset();
            return;
        }
    if (!m_backing)
        m_backing = std::make_unique<BackingStore>();
    // Records what the picture is drawn from, so ensureBackingStore can tell later whether it
    // still fits. This happens even when no bitmap can be made, which spares a layer of zero size
    // repeated attempts.
    m_backing->size = m_state.bounds.size;
    m_backing->scale = m_contentsScale;
    m_backing->flippedScreen = m_drawingFlipped;
    m_backing->extra = m_state.extra;
    m_backing->image = nullptr;
    const CGContextRef context = makeBitmap(m_state.bounds.size, m_contentsScale);
    if (!context)
        return;
    // A point is shifted by the bounds origin first and scaled second, since later calls act on
    // coordinates first. At scale 2 with an origin of x = 10, x = 15 lands on pixel 10.
    context->scaleCTM(m_contentsScale, m_contentsScale);
    context->translateCTM(-m_state.bounds.origin.x, -m_state.bounds.origin.y);
    // The picture is shown upright (its first row at the top of the screen). Drawing code sees a
    // y axis that points down when the layer is flipped or lies in flipped geometry, as its
    // content does on screen.
    if (m_geometryFlipped != m_drawingFlipped) {
        context->translateCTM(0, CGRectGetMinY(m_state.bounds) + CGRectGetMaxY(m_state.bounds));
        context->scaleCTM(1, -1);
    }
    drawContent(*context, m_state);
    m_backing->image = CGBitmapContextCreateImage(context);
}

void CALayer::drawInContext(CGContext& context)
{
    if (const auto delegate = m_delegate.lock())
        delegate->drawLayer(*this, context);
}

// The default content doesn't use the passed state; it comes from drawInContext, which hands over
// to the delegate if there is one.
void CALayer::drawContent(CGContext& context, const State&)
{
    drawInContext(context);
}

// Returns the picture for the given state, redrawing if needed, or null when there is none. A
// layer that doesn't draw from its state keeps its picture until a redraw is requested, even when
// the bounds differ.
CGImageRef CALayer::ensureBackingStore(const State& state, bool flippedScreen)
{
    const bool fromState = drawsFromState();
    if (!m_needsDisplay && !fromState)
        return m_backing ? m_backing->image : nullptr;
    // The count of extra values must be compared before the entries: the comparison walks both
    // maps by the length of the first and would run past the end of a shorter one.
    const bool stale = m_needsDisplay || !m_backing || !(m_backing->size == state.bounds.size)
        || m_backing->scale != m_contentsScale || m_backing->flippedScreen != flippedScreen
        || m_backing->extra.size() != state.extra.size()
        || !std::equal(state.extra.begin(), state.extra.end(), m_backing->extra.begin(),
                       [](const auto& a, const auto& b) {
                           return a.first == b.first && CAValueEqual(a.second, b.second);
                       });
    if (!stale)
        return m_backing->image;
    // Drawn for what is on screen now (sizes and colours in flight included).
    const State saved = m_state;
    m_drawingFlipped = flippedScreen;
    m_state.bounds = state.bounds;
    m_state.extra = state.extra;
    display();
    m_state.bounds = saved.bounds;
    m_state.extra = saved.extra;
    return m_backing ? m_backing->image : nullptr;
}
