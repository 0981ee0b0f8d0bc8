#include "Platform/QuartzCore/CALayer.h"

#include "Platform/CoreGraphics/CGColorSpace.h"
#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/CoreGraphics/CGContextPrivate.h"
#include "Platform/CoreGraphics/CGPath.h"
#include "Platform/CoreGraphics/QtBridge.h"
#include "Platform/QuartzCore/CAAnimationClock.h"
#include "Platform/QuartzCore/CATransaction.h"
#include "Platform/QuartzCore/CATransactionGroup.h"

#include <algorithm>
#include <cmath>
#include <set>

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

namespace {

using State = CALayer::State;

const std::set<std::string>& animatableKeys()
{
    static const std::set<std::string> keys = {
        "bounds", "position", "anchorPoint", "zPosition", "opacity", "backgroundColor", "borderColor",
        "borderWidth", "cornerRadius", "transform", "contents",
        // Text and gradient layers.
        "foregroundColor", "fontSize", "colors", "locations", "startPoint", "endPoint"};
    return keys;
}

std::string propertyOf(const std::string& keyPath)
{
    const auto dot = keyPath.find('.');
    return dot == std::string::npos ? keyPath : keyPath.substr(0, dot);
}

template <typename T>
const T* as(const CAValue& value)
{
    return std::get_if<T>(&value);
}

CAValue getKey(const State& s, const std::string& path)
{
    if (path == "bounds") return s.bounds;
    if (path == "bounds.origin") return s.bounds.origin;
    if (path == "bounds.origin.x") return double(s.bounds.origin.x);
    if (path == "bounds.origin.y") return double(s.bounds.origin.y);
    if (path == "bounds.size") return s.bounds.size;
    if (path == "bounds.size.width") return double(s.bounds.size.width);
    if (path == "bounds.size.height") return double(s.bounds.size.height);
    if (path == "position") return s.position;
    if (path == "position.x") return double(s.position.x);
    if (path == "position.y") return double(s.position.y);
    if (path == "anchorPoint") return s.anchorPoint;
    if (path == "zPosition") return double(s.zPosition);
    if (path == "opacity") return s.opacity;
    if (path == "backgroundColor") return s.backgroundColor ? CAValue(s.backgroundColor) : CAValue();
    if (path == "borderColor") return s.borderColor ? CAValue(s.borderColor) : CAValue();
    if (path == "borderWidth") return double(s.borderWidth);
    if (path == "cornerRadius") return double(s.cornerRadius);
    if (path == "transform") return s.transform;
    if (path.rfind("transform.", 0) == 0) {
        const CATransform3DAffineParts p = CATransform3DGetAffineParts(s.transform);
        if (path == "transform.rotation" || path == "transform.rotation.z") return p.angle;
        if (path == "transform.scale") return (p.sx + p.sy) / 2;
        if (path == "transform.scale.x") return p.sx;
        if (path == "transform.scale.y") return p.sy;
        if (path == "transform.translation") return CGSizeMake(p.tx, p.ty);
        if (path == "transform.translation.x") return p.tx;
        if (path == "transform.translation.y") return p.ty;
        return {};
    }
    if (path == "contents") return s.contents ? CAValue(s.contents) : CAValue();
    if (const auto found = s.extra.find(path); found != s.extra.end())
        return found->second;
    return {};
}

// False when the path is unknown or the value of another kind.
bool setKey(State& s, const std::string& path, const CAValue& v)
{
    const double* number = as<double>(v);
    const CGPoint* point = as<CGPoint>(v);
    const CGSize* size = as<CGSize>(v);
    const bool none = std::holds_alternative<std::monostate>(v);
    if (path == "bounds") { if (auto r = as<CGRect>(v)) { s.bounds = *r; return true; } return false; }
    if (path == "bounds.origin") { if (point) { s.bounds.origin = *point; return true; } return false; }
    if (path == "bounds.origin.x") { if (number) { s.bounds.origin.x = *number; return true; } return false; }
    if (path == "bounds.origin.y") { if (number) { s.bounds.origin.y = *number; return true; } return false; }
    if (path == "bounds.size") { if (size) { s.bounds.size = *size; return true; } return false; }
    if (path == "bounds.size.width") { if (number) { s.bounds.size.width = *number; return true; } return false; }
    if (path == "bounds.size.height") { if (number) { s.bounds.size.height = *number; return true; } return false; }
    if (path == "position") { if (point) { s.position = *point; return true; } return false; }
    if (path == "position.x") { if (number) { s.position.x = *number; return true; } return false; }
    if (path == "position.y") { if (number) { s.position.y = *number; return true; } return false; }
    if (path == "anchorPoint") { if (point) { s.anchorPoint = *point; return true; } return false; }
    if (path == "zPosition") { if (number) { s.zPosition = *number; return true; } return false; }
    if (path == "opacity") { if (number) { s.opacity = std::clamp(*number, 0.0, 1.0); return true; } return false; }
    if (path == "borderWidth") { if (number) { s.borderWidth = *number; return true; } return false; }
    if (path == "cornerRadius") { if (number) { s.cornerRadius = *number; return true; } return false; }
    if (path == "backgroundColor" || path == "borderColor") {
        CGColorRef& target = path == "backgroundColor" ? s.backgroundColor : s.borderColor;
        if (auto color = as<CGColorRef>(v)) { target = *color; return true; }
        if (none) { target = nullptr; return true; }
        return false;
    }
    if (path == "contents") {
        if (auto image = as<CGImageRef>(v)) { s.contents = *image; return true; }
        if (none) { s.contents = nullptr; return true; }
        return false;
    }
    if (path == "transform") { if (auto t = as<CATransform3D>(v)) { s.transform = *t; return true; } return false; }
    if (path.rfind("transform.", 0) == 0) {
        CATransform3DAffineParts p = CATransform3DGetAffineParts(s.transform);
        if (path == "transform.translation") {
            if (!size) return false;
            p.tx = size->width;
            p.ty = size->height;
        } else {
            if (!number) return false;
            if (path == "transform.rotation" || path == "transform.rotation.z") p.angle = *number;
            else if (path == "transform.scale") p.sx = p.sy = *number;
            else if (path == "transform.scale.x") p.sx = *number;
            else if (path == "transform.scale.y") p.sy = *number;
            else if (path == "transform.translation.x") p.tx = *number;
            else if (path == "transform.translation.y") p.ty = *number;
            else return false;
        }
        s.transform = CATransform3DMakeWithAffineParts(p);
        return true;
    }
    if (const auto found = s.extra.find(path); found != s.extra.end()) {
        if (!none && !std::holds_alternative<std::monostate>(found->second) && found->second.index() != v.index())
            return false;
        found->second = v;
        return true;
    }
    return false;
}

// Sublayer space to superlayer space: the anchor point goes to the position, turned by the
// transform; a flipped superlayer measures y down from the top of its bounds.
CGAffineTransform placement(const State& s, const CGRect& parentBounds, bool parentFlipped)
{
    const CGSize size = s.bounds.size;
    CGAffineTransform m = CGAffineTransformMakeTranslation(-(s.bounds.origin.x + s.anchorPoint.x * size.width),
                                                           -(s.bounds.origin.y + s.anchorPoint.y * size.height));
    m = CGAffineTransformConcat(m, CATransform3DGetAffineTransform(s.transform));
    m = CGAffineTransformConcat(m, CGAffineTransformMakeTranslation(s.position.x, s.position.y));
    if (parentFlipped)
        m = CGAffineTransformConcat(
            m, CGAffineTransformMake(1, 0, 0, -1, 0, CGRectGetMinY(parentBounds) + CGRectGetMaxY(parentBounds)));
    return m;
}

// Geometry that cannot be drawn (not finite, or of a size no picture can have) draws nothing
// rather than something undefined.
bool isDrawable(const State& s)
{
    const CGFloat values[] = {s.bounds.origin.x, s.bounds.origin.y, s.bounds.size.width, s.bounds.size.height,
                              s.position.x, s.position.y, s.anchorPoint.x, s.anchorPoint.y,
                              s.transform.m11, s.transform.m12, s.transform.m21, s.transform.m22,
                              s.transform.m41, s.transform.m42, s.borderWidth, s.cornerRadius};
    for (CGFloat v : values)
        if (!std::isfinite(v))
            return false;
    return std::abs(s.bounds.size.width) < 1e6 && std::abs(s.bounds.size.height) < 1e6;
}

CGPathRef boundsPath(const CGRect& bounds, CGFloat radius)
{
    const CGFloat r = std::clamp<CGFloat>(radius, 0, std::min(bounds.size.width, bounds.size.height) / 2);
    if (r > 0)
        return CGPathCreateWithRoundedRect(bounds, r, r, nullptr);
    return CGPathCreateWithRect(bounds, nullptr);
}

// Where an image of `size` points lies in the bounds under the gravity. `flippedScreen`: the
// layer's y axis points down on screen, so "top" is the side of smaller y.
CGRect gravityRect(const std::string& gravity, CGSize size, const CGRect& b, bool flippedScreen)
{
    if (gravity == kCAGravityResize || size.width <= 0 || size.height <= 0)
        return b;
    if (gravity == kCAGravityResizeAspect || gravity == kCAGravityResizeAspectFill) {
        const CGFloat sx = b.size.width / size.width, sy = b.size.height / size.height;
        const CGFloat scale = gravity == kCAGravityResizeAspect ? std::min(sx, sy) : std::max(sx, sy);
        const CGSize fitted = CGSizeMake(size.width * scale, size.height * scale);
        return CGRectMake(CGRectGetMidX(b) - fitted.width / 2, CGRectGetMidY(b) - fitted.height / 2, fitted.width,
                          fitted.height);
    }
    bool top = gravity == kCAGravityTop || gravity == kCAGravityTopLeft || gravity == kCAGravityTopRight;
    bool bottom = gravity == kCAGravityBottom || gravity == kCAGravityBottomLeft || gravity == kCAGravityBottomRight;
    if (flippedScreen)
        std::swap(top, bottom);
    const bool left = gravity == kCAGravityLeft || gravity == kCAGravityTopLeft || gravity == kCAGravityBottomLeft;
    const bool right = gravity == kCAGravityRight || gravity == kCAGravityTopRight || gravity == kCAGravityBottomRight;
    const CGFloat x = left ? CGRectGetMinX(b) : right ? CGRectGetMaxX(b) - size.width : CGRectGetMidX(b) - size.width / 2;
    const CGFloat y = bottom ? CGRectGetMinY(b) : top ? CGRectGetMaxY(b) - size.height : CGRectGetMidY(b) - size.height / 2;
    return CGRectMake(x, y, size.width, size.height);
}

// Images are shown with their first row at the top of the screen, whichever way the layer's
// y axis points.
void drawUpright(CGContext& context, const CGRect& rect, const CGImageRef& image, bool flippedScreen)
{
    if (!flippedScreen) {
        context.drawImage(rect, image);
        return;
    }
    context.saveGState();
    context.translateCTM(0, CGRectGetMinY(rect) + CGRectGetMaxY(rect));
    context.scaleCTM(1, -1);
    context.drawImage(rect, image);
    context.restoreGState();
}

CGContextRef makeBitmap(CGSize size, CGFloat scale)
{
    const auto width = std::size_t(std::ceil(std::max<CGFloat>(size.width, 0) * scale - 1e-6));
    const auto height = std::size_t(std::ceil(std::max<CGFloat>(size.height, 0) * scale - 1e-6));
    if (width == 0 || height == 0 || width > 16384 || height > 16384)
        return nullptr;
    return CGBitmapContextCreate(nullptr, width, height, 8, 0, CGColorSpaceCreateDeviceRGB(),
                                 kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
}

} // namespace

CALayer::CALayer() = default;

CALayer::CALayer(const CALayer& other)
    : std::enable_shared_from_this<CALayer>(),
      m_state(other.m_state),
      m_hidden(other.m_hidden),
      m_masksToBounds(other.m_masksToBounds),
      m_geometryFlipped(other.m_geometryFlipped),
      m_needsDisplayOnBoundsChange(other.m_needsDisplayOnBoundsChange),
      m_autoresizingMask(other.m_autoresizingMask),
      m_contentsGravity(other.m_contentsGravity),
      m_contentsScale(other.m_contentsScale),
      m_name(other.m_name)
{
}

CALayer::~CALayer()
{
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

void CALayer::setBounds(CGRect bounds) { changeValue("bounds", bounds); }
void CALayer::setPosition(CGPoint position) { changeValue("position", position); }
void CALayer::setAnchorPoint(CGPoint anchorPoint) { changeValue("anchorPoint", anchorPoint); }
void CALayer::setZPosition(CGFloat zPosition) { changeValue("zPosition", double(zPosition)); }
void CALayer::setTransform(const CATransform3D& transform) { changeValue("transform", transform); }
void CALayer::setOpacity(float opacity) { changeValue("opacity", double(opacity)); }
void CALayer::setBackgroundColor(CGColorRef color) { changeValue("backgroundColor", color ? CAValue(color) : CAValue()); }
void CALayer::setBorderColor(CGColorRef color) { changeValue("borderColor", color ? CAValue(color) : CAValue()); }
void CALayer::setBorderWidth(CGFloat width) { changeValue("borderWidth", double(width)); }
void CALayer::setCornerRadius(CGFloat radius) { changeValue("cornerRadius", double(radius)); }
void CALayer::setContents(CGImageRef contents) { changeValue("contents", contents ? CAValue(contents) : CAValue()); }

CGRect CALayer::frame() const
{
    return CGRectApplyAffineTransform(m_state.bounds, placement(m_state, CGRectZero, false));
}

void CALayer::setFrame(CGRect frame)
{
    frame = CGRectStandardize(frame);
    const CGPoint anchor = m_state.anchorPoint;
    // Both changes belong to one frame change: the host hears of them once.
    changeValue("position", CGPointMake(frame.origin.x + anchor.x * frame.size.width,
                                        frame.origin.y + anchor.y * frame.size.height));
    // Under a transform the frame is the box around the turned bounds: the bounds take the size
    // that the transform maps onto the frame's (a layer turned a quarter and scaled by 2, given a
    // 400 by 200 frame, gets 100 by 200 bounds).
    CGSize size = frame.size;
    const CGAffineTransform t = CATransform3DGetAffineTransform(m_state.transform);
    if (!CGAffineTransformIsIdentity(t)) {
        const CGFloat det = t.a * t.d - t.b * t.c;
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

CGAffineTransform CALayer::toSuperlayer() const
{
    const CALayer* up = owner();
    return placement(m_state, up ? up->m_state.bounds : CGRectZero, up && up->m_geometryFlipped);
}

CGAffineTransform CALayer::toRootSpace() const
{
    CGAffineTransform m = CGAffineTransformIdentity;
    for (const CALayer* layer = this; layer; layer = layer->owner())
        m = CGAffineTransformConcat(m, layer->toSuperlayer());
    return m;
}

CGPoint CALayer::convertPointToLayer(CGPoint point, const CALayer* layer) const
{
    const CGPoint inRoot = CGPointApplyAffineTransform(point, toRootSpace());
    if (!layer || const_cast<CALayer*>(layer)->root() != const_cast<CALayer*>(this)->root())
        return inRoot;
    return CGPointApplyAffineTransform(inRoot, CGAffineTransformInvert(layer->toRootSpace()));
}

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

CALayer* CALayer::hitTest(CGPoint point)
{
    if (m_hidden || !(m_state.opacity > 0))
        return nullptr;
    const CGPoint local = CGPointApplyAffineTransform(point, CGAffineTransformInvert(toSuperlayer()));
    const bool inside = containsPoint(local);
    if (m_masksToBounds && !inside)
        return nullptr;
    // Front to back: the reverse of the drawing order.
    std::vector<CALayer*> ordered;
    for (const auto& sublayer : m_sublayers)
        ordered.push_back(sublayer.get());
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
    m_needsDisplay = m_needsDisplay || m_backing != nullptr;
    didChange();
}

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
        const CGFloat each = delta / parts;
        if (minFlexible)
            origin += each;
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
    const auto old = m_sublayers;
    for (const auto& layer : old)
        layer->removeFromSuperlayer();
    for (const auto& layer : sublayers)
        if (layer && layer.get() != this)
            addSublayer(layer);
    didChange();
}

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer)
{
    insertSublayerAtIndex(layer, m_sublayers.size());
}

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
        if (index > from)
            --index;
    } else {
        adopt(layer);
    }
    index = std::min(index, m_sublayers.size());
    m_sublayers.insert(m_sublayers.begin() + std::ptrdiff_t(index), layer);
    didChange();
}

void CALayer::insertSublayerBelow(const std::shared_ptr<CALayer>& layer, const CALayer* sibling)
{
    const auto it = std::find_if(m_sublayers.begin(), m_sublayers.end(),
                                 [&](const auto& l) { return l.get() == sibling; });
    if (it == m_sublayers.end())
        return addSublayer(layer);
    insertSublayerAtIndex(layer, std::size_t(it - m_sublayers.begin()));
}

void CALayer::insertSublayerAbove(const std::shared_ptr<CALayer>& layer, const CALayer* sibling)
{
    const auto it = std::find_if(m_sublayers.begin(), m_sublayers.end(),
                                 [&](const auto& l) { return l.get() == sibling; });
    if (it == m_sublayers.end())
        return insertSublayerAtIndex(layer, 0);
    insertSublayerAtIndex(layer, std::size_t(it - m_sublayers.begin()) + 1);
}

void CALayer::replaceSublayer(const CALayer* oldLayer, const std::shared_ptr<CALayer>& newLayer)
{
    const auto it = std::find_if(m_sublayers.begin(), m_sublayers.end(),
                                 [&](const auto& l) { return l.get() == oldLayer; });
    if (it == m_sublayers.end() || it->get() == newLayer.get())
        return;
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
    m_hostNotified = false;
}

void CALayer::didChange()
{
    for (CALayer* layer = this; layer; layer = layer->owner()) {
        ++layer->m_generation;
        if (!layer->m_hostHandler || layer->m_hostNotified)
            continue;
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
    static const CAValue none;
    const auto found = m_state.extra.find(key);
    return found == m_state.extra.end() ? none : found->second;
}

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

void CALayer::changeValue(const std::string& keyPath, const CAValue& value)
{
    const std::string key = propertyOf(keyPath);
    // What is on screen before the change, where an action may animate from it.
    const bool mayAnimate = !CATransaction::disableActions() && isShownByHost();
    const CAValue before = mayAnimate ? presentationValueForKeyPath(key) : CAValue();
    const CGSize oldSize = m_state.bounds.size;
    if (!setKey(m_state, keyPath, value))
        return;
    if (key == "bounds" && !(oldSize == m_state.bounds.size)) {
        resizeSublayers(oldSize);
        if (m_needsDisplayOnBoundsChange)
            m_needsDisplay = true;
    }
    if (mayAnimate)
        runAction(key, before);
    didChange();
}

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

void CALayer::runAction(const std::string& key, const CAValue& before)
{
    const CAAnimationRef action = actionForKey(key);
    if (!action)
        return;
    if (CAValueEqual(before, valueForKeyPath(key)))
        return;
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
        if (std::holds_alternative<std::monostate>(basic->fromValue()))
            basic->setFromValue(before);
    }
    if (auto* transition = dynamic_cast<CATransition*>(animation.get()); transition && key == "contents") {
        if (const auto* image = as<CGImageRef>(before))
            transition->setPreviousContents(*image);
        else
            transition->setPreviousContents(nullptr);
    }
    addAnimation(animation, key);
}

// Animations ---------------------------------------------------------------------------------

void CALayer::addAnimation(const CAAnimationRef& animation, const std::string& key)
{
    if (!animation)
        return;
    const CAAnimationRef copy = animation->copy();
    if (!(copy->duration() > 0))
        copy->setDuration(CATransaction::animationDuration());
    if (copy->beginTime() == 0)
        copy->setBeginTime(CACurrentMediaTime());
    if (auto* transition = dynamic_cast<CATransition*>(copy.get()); transition && !transition->previousContents())
        transition->setPreviousContents(m_state.contents ? m_state.contents
                                                         : (m_backing ? m_backing->image : nullptr));
    const std::string name = key.empty() ? "animation-" + std::to_string(++m_animationCounter) : key;
    removeAnimationForKey(name);
    auto running = std::make_shared<RunningAnimation>();
    running->key = name;
    running->animation = copy;
    running->groups = CATransactionOpenGroups();
    for (const auto& group : running->groups)
        group->enter();
    m_animations.push_back(running);
    CAAnimationClock::track(weak_from_this());
    didChange();
}

CAAnimationRef CALayer::animationForKey(const std::string& key) const
{
    for (const auto& running : m_animations)
        if (running->key == key)
            return running->animation;
    return nullptr;
}

std::vector<std::string> CALayer::animationKeys() const
{
    std::vector<std::string> keys;
    for (const auto& running : m_animations)
        keys.push_back(running->key);
    return keys;
}

void CALayer::finishAnimation(RunningAnimation& running, bool finished)
{
    if (running.stopped)
        return;
    running.stopped = true;
    if (const auto& delegate = running.animation->delegate()) {
        // Started and stopped in pairs, even for an animation removed before its first step.
        if (!running.started) {
            running.started = true;
            delegate->animationDidStart(*running.animation);
        }
        delegate->animationDidStop(*running.animation, finished);
    }
    const auto groups = std::move(running.groups);
    for (const auto& group : groups)
        group->leave();
}

void CALayer::removeAnimationForKey(const std::string& key)
{
    const auto it = std::find_if(m_animations.begin(), m_animations.end(),
                                 [&](const auto& running) { return running->key == key; });
    if (it == m_animations.end())
        return;
    const std::shared_ptr<RunningAnimation> running = *it;
    m_animations.erase(it);
    didChange();
    finishAnimation(*running, false);
}

void CALayer::removeAllAnimations()
{
    if (m_animations.empty())
        return;
    const auto removed = std::move(m_animations);
    m_animations.clear();
    didChange();
    for (const auto& running : removed)
        finishAnimation(*running, false);
}

bool CALayer::advanceAnimations(double now)
{
    if (m_animations.empty())
        return false;
    const std::shared_ptr<CALayer> keep = shared_from_this();
    std::vector<std::shared_ptr<RunningAnimation>> starting, ending;
    for (const auto& running : m_animations) {
        if (running->stopped)
            continue;
        const double local = now - running->animation->beginTime();
        if (!running->started && local >= 0)
            starting.push_back(running);
        if (local >= running->animation->activeDuration())
            ending.push_back(running);
    }
    for (const auto& running : ending)
        if (running->animation->isRemovedOnCompletion())
            m_animations.erase(std::find(m_animations.begin(), m_animations.end(), running));
    // Each step of an animation is a change on screen.
    didChange();
    for (const auto& running : starting) {
        running->started = true;
        if (const auto& delegate = running->animation->delegate())
            delegate->animationDidStart(*running->animation);
    }
    for (const auto& running : ending)
        finishAnimation(*running, true);
    return std::any_of(m_animations.begin(), m_animations.end(), [](const auto& r) { return !r->stopped; });
}

namespace {

void applyOne(const CAAnimation& animation, double local, State& state, bool removedWhenOver);

void applyAt(const CAAnimation& animation, double progress, State& state)
{
    if (const auto* property = dynamic_cast<const CAPropertyAnimation*>(&animation)) {
        const CAValue underlying = getKey(state, property->keyPath());
        CAValue value = property->valueAt(progress, underlying);
        if (property->isAdditive())
            value = CAValueAdd(underlying, value);
        setKey(state, property->keyPath(), value);
    } else if (const auto* transition = dynamic_cast<const CATransition*>(&animation)) {
        State::Transition shown;
        shown.previous = transition->previousContents();
        shown.progress = progress;
        shown.type = transition->type();
        shown.subtype = transition->subtype();
        state.transition = shown;
    } else if (const auto* group = dynamic_cast<const CAAnimationGroup*>(&animation)) {
        // Children run on the group's timeline: the time into the group's current cycle, eased
        // by the group's timing function.
        const double groupTime = progress * group->duration();
        for (const auto& child : group->animations()) {
            if (!child)
                continue;
            CAAnimationRef timed = child;
            if (!(child->duration() > 0)) {
                timed = child->copy();
                timed->setDuration(group->duration());
            }
            const double childLocal = groupTime - timed->beginTime();
            // A child as long as its group shows its end at the end of each cycle.
            if (childLocal >= timed->activeDuration() && childLocal <= timed->activeDuration() + 1e-9)
                applyAt(*timed, timed->progressAt(childLocal), state);
            else
                applyOne(*timed, childLocal, state, false);
        }
    }
}

void applyOne(const CAAnimation& animation, double local, State& state, bool removedWhenOver)
{
    const std::string& fill = animation.fillMode();
    const bool fillsBackwards = fill == kCAFillModeBackwards || fill == kCAFillModeBoth;
    const bool fillsForwards = fill == kCAFillModeForwards || fill == kCAFillModeBoth;
    if (local < 0) {
        if (fillsBackwards)
            applyAt(animation, animation.progressAt(0), state);
        return;
    }
    const double active = animation.activeDuration();
    if (local >= active) {
        if (removedWhenOver && animation.isRemovedOnCompletion() && !fillsForwards)
            return;
        if (!removedWhenOver && !fillsForwards)
            return;
        applyAt(animation, animation.progressAt(active), state);
        return;
    }
    applyAt(animation, animation.progressAt(local), state);
}

} // namespace

void CALayer::applyAnimations(State& state, double now) const
{
    for (const auto& running : m_animations) {
        const CAAnimation& animation = *running->animation;
        const double local = now - animation.beginTime();
        // An animation that is over but kept (not removed on completion) shows its end only
        // when it fills forwards; one that is removed shows nothing once over.
        if (local >= animation.activeDuration() && animation.isRemovedOnCompletion())
            continue;
        applyOne(animation, local, state, animation.isRemovedOnCompletion());
    }
}

CALayer::State CALayer::presentationState(double now) const
{
    State state = m_state;
    applyAnimations(state, now);
    return state;
}

std::shared_ptr<CALayer> CALayer::presentationLayer() const
{
    std::shared_ptr<CALayer> copy = makeCopy();
    copy->m_state = presentationState(CACurrentMediaTime());
    copy->m_state.transition.reset();
    return copy;
}

CAValue CALayer::valueForKeyPath(const std::string& keyPath) const
{
    return getKey(m_state, keyPath);
}

CAValue CALayer::presentationValueForKeyPath(const std::string& keyPath) const
{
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

void CALayer::display()
{
    m_needsDisplay = false;
    if (const auto delegate = m_delegate.lock())
        if (delegate->displayLayer(*this)) {
            m_backing.reset();
            return;
        }
    if (!m_backing)
        m_backing = std::make_unique<BackingStore>();
    m_backing->size = m_state.bounds.size;
    m_backing->scale = m_contentsScale;
    m_backing->flippedScreen = m_drawingFlipped;
    m_backing->extra = m_state.extra;
    m_backing->image = nullptr;
    const CGContextRef context = makeBitmap(m_state.bounds.size, m_contentsScale);
    if (!context)
        return;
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

void CALayer::drawContent(CGContext& context, const State&)
{
    drawInContext(context);
}

CGImageRef CALayer::ensureBackingStore(const State& state, bool flippedScreen)
{
    const bool fromState = drawsFromState();
    if (!m_needsDisplay && !fromState)
        return m_backing ? m_backing->image : nullptr;
    const bool stale = m_needsDisplay || !m_backing || !(m_backing->size == state.bounds.size)
        || m_backing->scale != m_contentsScale || m_backing->flippedScreen != flippedScreen
        || m_backing->extra.size() != state.extra.size()
        || !std::equal(state.extra.begin(), state.extra.end(), m_backing->extra.begin(),
                       [](const auto& a, const auto& b) { return a.first == b.first && CAValueEqual(a.second, b.second); });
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

// Rendering ------------------------------------------------------------------------------------

void CALayer::renderInContext(CGContext& context)
{
    m_hostNotified = false;
    const double now = CACurrentMediaTime();
    context.saveGState();
    render(context, stateAt(now), false, now, 1);
    context.restoreGState();
}

CGImageRef CALayer::renderMask(const State& state, double now)
{
    const CGFloat scale = std::max<CGFloat>(m_contentsScale, 1);
    const CGContextRef context = makeBitmap(state.bounds.size, scale);
    if (!context)
        return nullptr;
    context->scaleCTM(scale, scale);
    context->translateCTM(-state.bounds.origin.x, -state.bounds.origin.y);
    const State maskState = m_mask->stateAt(now);
    context->concatCTM(placement(maskState, state.bounds, m_geometryFlipped));
    m_mask->render(*context, maskState, m_geometryFlipped, now, 1);
    const CGImageRef drawn = CGBitmapContextCreateImage(context);
    if (!drawn)
        return nullptr;
    // The mask's alpha decides; the drawing context masks by luminance, so the alpha becomes a
    // grey level.
    std::vector<std::uint32_t> pixels(drawn->width() * drawn->height());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint32_t a = drawn->pixels()[i] >> 24;
        pixels[i] = (a << 24) | (a << 16) | (a << 8) | a;
    }
    return CGImage::create(drawn->width(), drawn->height(), std::move(pixels));
}

void CALayer::renderOwnContent(CGContext& context, const State& state, bool flippedScreen, const CGImageRef& image)
{
    const CGRect& b = state.bounds;
    const auto place = [&](const CGImageRef& picture) {
        const CGSize natural = CGSizeMake(CGFloat(picture->width()) / m_contentsScale,
                                          CGFloat(picture->height()) / m_contentsScale);
        return gravityRect(m_contentsGravity, natural, b, flippedScreen);
    };
    if (!state.transition) {
        if (image)
            drawContentsImage(context, place(image), image, flippedScreen);
        return;
    }
    const State::Transition& t = *state.transition;
    const double p = std::clamp(t.progress, 0.0, 1.0);
    if (t.type == kCATransitionFade || t.type.empty()) {
        // A dissolve: the old look at 1 - p plus the new one at p, added in a layer of their
        // own so that what lies below is not added to.
        context.saveGState();
        context.beginTransparencyLayerWithRect(b);
        if (t.previous && p < 1) {
            context.setAlpha(1 - p);
            drawUpright(context, place(t.previous), t.previous, flippedScreen);
        }
        if (image) {
            context.setAlpha(p);
            context.setBlendMode(kCGBlendModePlusLighter);
            drawUpright(context, place(image), image, flippedScreen);
        }
        context.endTransparencyLayer();
        context.restoreGState();
        return;
    }
    // Moving transitions: the new look comes in from the edge named by the subtype.
    CGFloat dx = 0, dy = 0;
    const std::string& from = t.subtype;
    CGFloat up = flippedScreen ? -1 : 1;
    if (from == kCATransitionFromRight) dx = b.size.width;
    else if (from == kCATransitionFromTop) dy = up * b.size.height;
    else if (from == kCATransitionFromBottom) dy = -up * b.size.height;
    else dx = -b.size.width;
    context.saveGState();
    context.clipToRect(b);
    const bool oldMoves = t.type == kCATransitionPush || t.type == kCATransitionReveal;
    const bool newMoves = t.type != kCATransitionReveal;
    if (t.previous) {
        context.saveGState();
        if (oldMoves)
            context.translateCTM(-dx * p, -dy * p);
        drawUpright(context, place(t.previous), t.previous, flippedScreen);
        context.restoreGState();
    }
    if (image) {
        context.saveGState();
        if (newMoves)
            context.translateCTM(dx * (1 - p), dy * (1 - p));
        drawUpright(context, place(image), image, flippedScreen);
        context.restoreGState();
    }
    context.restoreGState();
}

void CALayer::drawContentsImage(CGContext& context, const CGRect& rect, const CGImageRef& image, bool flippedScreen)
{
    drawUpright(context, rect, image, flippedScreen);
}

CALayer::State CALayer::stateAt(double now) const
{
    return m_animations.empty() ? m_state : presentationState(now);
}

// Pictures of a layer's own look ---------------------------------------------------------------
//
// A layer whose look has not changed is not drawn again at each frame: its picture, made at the
// resolution the layer is shown at, is composited with the layer's transform and opacity. The
// picture is made on the device's pixel grid, so that a layer at rest shows the very pixels that
// drawing it would give; while the layer moves (its place on the device changes from one frame to
// the next) the picture is reused under the new transform, and once it rests again it is made
// anew for where it rests.

namespace {

bool isFinite(const QTransform& t)
{
    return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) && std::isfinite(t.m22())
        && std::isfinite(t.dx()) && std::isfinite(t.dy());
}

bool sameLinearPart(const QTransform& a, const QTransform& b)
{
    constexpr qreal e = 1e-9;
    return std::abs(a.m11() - b.m11()) < e && std::abs(a.m12() - b.m12()) < e && std::abs(a.m21() - b.m21()) < e
        && std::abs(a.m22() - b.m22()) < e;
}

bool sameTransform(const QTransform& a, const QTransform& b)
{
    return sameLinearPart(a, b) && a.dx() == b.dx() && a.dy() == b.dy();
}

// Whether b is a moved by whole pixels.
bool sameUpToWholePixels(const QTransform& a, const QTransform& b)
{
    const auto whole = [](qreal d) { return std::abs(d - std::round(d)) < 1e-6; };
    return sameLinearPart(a, b) && whole(b.dx() - a.dx()) && whole(b.dy() - a.dy());
}

qreal scaleOf(const QTransform& t)
{
    return std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
}

bool hasBorder(const State& s)
{
    return s.borderColor && s.borderWidth > 0 && s.borderColor->alpha() > 0;
}

bool hasBackground(const State& s)
{
    return s.backgroundColor && s.backgroundColor->alpha() > 0;
}

// Whether drawing a layer's own look straight (with its border or without) costs no more than
// compositing a picture of it: a plain rectangle of colour, or a picture that needs no
// clipping, alone.
bool drawsCheaply(const State& s, bool border, const CGImageRef& image, const CGImageRef& mask, bool masksToBounds)
{
    if (mask || (border && hasBorder(s)))
        return false;
    const bool background = hasBackground(s);
    if (!image)
        return !background || s.cornerRadius <= 0;
    return !background && !masksToBounds;
}

} // namespace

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
            return part == o.part && CGRectEqualToRect(bounds, o.bounds) && background == o.background && border == o.border
                && borderWidth == o.borderWidth && cornerRadius == o.cornerRadius && image == o.image && mask == o.mask
                && gravity == o.gravity && contentsScale == o.contentsScale && masksToBounds == o.masksToBounds
                && flippedScreen == o.flippedScreen;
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

    Picture pictures[2];  // the whole look, or what lies under the sublayers; the border over them
    // The mask's picture and what it was made for.
    CGImageRef mask;
    const CALayer* maskLayer = nullptr;
    std::uint64_t maskGeneration = 0;
    CGRect maskBounds{};
    CGFloat maskScale = 0;
    bool maskFlipped = false;
};

void CALayer::render(CGContext& context, const State& state, bool flippedScreen, double now, double alpha)
{
    if (m_hidden || !(state.opacity > 0) || !(alpha > 0) || !isDrawable(state))
        return;
    const CGRect& b = state.bounds;
    const bool hasShownSublayers =
        std::any_of(m_sublayers.begin(), m_sublayers.end(), [](const auto& sublayer) { return !sublayer->m_hidden; });
    CGImageRef mask;
    if (m_mask) {
        mask = maskPicture(state, now);
        if (!mask)
            return;
    }
    // A layer of its own look alone takes the mask into its picture; one with sublayers masks
    // them too. Saving the drawing state costs: only that mask needs a state of its own here
    // (the caller restores the transform).
    const bool masksGroup = mask && hasShownSublayers;
    if (masksGroup) {
        context.saveGState();
        context.clipToMask(b, mask);
    }
    const double faded = alpha * state.opacity;
    if (faded < 1 && hasShownSublayers) {
        renderFadedGroup(context, state, flippedScreen, now, faded);
    } else {
        // The layer's own look is composed first and faded as one picture.
        renderBody(context, state, flippedScreen, now, faded, hasShownSublayers, hasShownSublayers ? nullptr : mask);
    }
    if (masksGroup)
        context.restoreGState();
}

void CALayer::renderFadedGroup(CGContext& context, const State& state, bool flippedScreen, double now, double alpha)
{
    // The layer and its sublayers are composed first, in a picture of their own at the
    // resolution they are shown at, then faded together.
    const CGAffineTransform ctm = context.getCTM();
    const CGFloat scale = std::clamp<CGFloat>(std::sqrt(std::abs(ctm.a * ctm.d - ctm.b * ctm.c)), 0.25, 8);
    CGRect area = state.bounds;
    for (const auto& sublayer : m_sublayers)
        if (!sublayer->m_hidden) {
            const State sub = sublayer->stateAt(now);
            area = CGRectUnion(area, CGRectApplyAffineTransform(sub.bounds, placement(sub, state.bounds, m_geometryFlipped)));
        }
    area = CGRectIntegral(area);
    const CGContextRef offscreen = makeBitmap(area.size, scale);
    if (!offscreen)
        return;
    offscreen->scaleCTM(scale, scale);
    offscreen->translateCTM(-area.origin.x, -area.origin.y);
    renderBody(*offscreen, state, flippedScreen, now, 1, true, nullptr);
    const CGImageRef picture = CGBitmapContextCreateImage(offscreen);
    if (!picture)
        return;
    context.setAlpha(alpha);
    context.drawImage(area, picture);
}

void CALayer::renderBody(CGContext& context, const State& state, bool flippedScreen, double now, double alpha,
                         bool hasShownSublayers, const CGImageRef& mask)
{
    const CGRect& b = state.bounds;
    CGImageRef image = state.contents;
    if (!image)
        image = ensureBackingStore(state, flippedScreen);
    context.setAlpha(alpha);
    if (!hasShownSublayers) {
        renderPart(context, state, flippedScreen, Part::Whole, image, mask);
        return;
    }
    renderPart(context, state, flippedScreen, Part::Under, image, nullptr);
    if (m_masksToBounds) {
        context.saveGState();
        context.addPath(boundsPath(b, state.cornerRadius));
        context.clip();
    }
    struct Shown {
        CALayer* layer;
        State state;
    };
    std::vector<Shown> shown;
    shown.reserve(m_sublayers.size());
    for (const auto& sublayer : m_sublayers)
        if (!sublayer->m_hidden)
            shown.push_back({sublayer.get(), sublayer->stateAt(now)});
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Shown& x, const Shown& y) { return x.state.zPosition < y.state.zPosition; });
    for (const Shown& sub : shown) {
        context.saveGState();
        context.concatCTM(placement(sub.state, b, m_geometryFlipped));
        sub.layer->render(context, sub.state, flippedScreen != m_geometryFlipped, now, alpha);
        context.restoreGState();
    }
    if (m_masksToBounds)
        context.restoreGState();
    context.setAlpha(alpha);
    renderPart(context, state, flippedScreen, Part::Over, image, nullptr);
}

void CALayer::renderPart(CGContext& context, const State& state, bool flippedScreen, Part part, const CGImageRef& image,
                         const CGImageRef& mask)
{
    // A running transition changes the picture at every frame: it is drawn as it goes.
    if (state.transition && part != Part::Over) {
        drawPart(context, state, flippedScreen, part, image, mask);
        return;
    }
    const bool cheap = part == Part::Over ? !hasBorder(state)
                                          : drawsCheaply(state, part == Part::Whole, image, mask, m_masksToBounds);
    if (cheap || !drawPartFromCache(context, state, flippedScreen, part, image, mask))
        drawPart(context, state, flippedScreen, part, image, mask);
}

void CALayer::drawPart(CGContext& context, const State& state, bool flippedScreen, Part part, const CGImageRef& image,
                       const CGImageRef& mask)
{
    const CGRect& b = state.bounds;
    if (mask) {
        context.saveGState();
        context.clipToMask(b, mask);
    }
    if (part != Part::Over) {
        if (hasBackground(state)) {
            context.setFillColorWithColor(state.backgroundColor);
            if (state.cornerRadius > 0) {
                context.addPath(boundsPath(b, state.cornerRadius));
                context.fillPath();
            } else {
                context.fillRect(b);
            }
        }
        if (image) {
            if (m_masksToBounds) {
                context.saveGState();
                context.addPath(boundsPath(b, state.cornerRadius));
                context.clip();
            }
            renderOwnContent(context, state, flippedScreen, image);
            if (m_masksToBounds)
                context.restoreGState();
        }
    }
    if (part != Part::Under && hasBorder(state)) {
        // Inside the bounds, above the sublayers.
        const CGFloat w = std::min<CGFloat>(state.borderWidth, std::min(b.size.width, b.size.height) / 2);
        context.setStrokeColorWithColor(state.borderColor);
        context.setLineWidth(w);
        context.addPath(boundsPath(CGRectInset(b, w / 2, w / 2), std::max<CGFloat>(0, state.cornerRadius - w / 2)));
        context.strokePath();
    }
    if (mask)
        context.restoreGState();
}

bool CALayer::drawPartFromCache(CGContext& context, const State& state, bool flippedScreen, Part part,
                                const CGImageRef& image, const CGImageRef& mask)
{
    auto& d = context.privateData();
    // Documents keep their vectors; a context that draws nowhere needs no picture.
    if (d.kind == CGContext::Private::Kind::PDF || !d.painter())
        return false;
    const qreal ratio = d.pixelRatio > 0 ? d.pixelRatio : 1;
    const QTransform toDevice = d.userToQt() * QTransform::fromScale(ratio, ratio);
    if (!isFinite(toDevice) || !(scaleOf(toDevice) > 0))
        return false;

    const CGRect& b = state.bounds;
    CGRect area = b;
    if (image && part != Part::Over && !m_masksToBounds) {
        // Contents may reach past the bounds (a centred picture larger than the layer).
        const CGSize natural = CGSizeMake(CGFloat(image->width()) / m_contentsScale, CGFloat(image->height()) / m_contentsScale);
        area = CGRectUnion(area, gravityRect(m_contentsGravity, natural, b, flippedScreen));
    }
    const QRectF onDevice = toDevice.mapRect(QtBridge::toQRectF(area));
    // Pictures larger than a screen would cost more memory than drawing them costs time; a layer
    // placed far away is drawn (or rather clipped) as it is, its pixels beyond whole numbers.
    if (!(onDevice.width() * onDevice.height() < 16.0 * 1024 * 1024) || onDevice.width() > 8192 || onDevice.height() > 8192
        || !(std::abs(onDevice.left()) < 1e8 && std::abs(onDevice.top()) < 1e8))
        return false;

    RenderCache::PictureKey key;
    key.part = part;
    key.bounds = b;
    key.flippedScreen = flippedScreen;
    if (part != Part::Over) {
        key.background = hasBackground(state) ? state.backgroundColor : nullptr;
        key.image = image;
        key.mask = mask;
        key.gravity = m_contentsGravity;
        key.contentsScale = m_contentsScale;
        key.masksToBounds = m_masksToBounds;
    }
    if (part != Part::Under && hasBorder(state)) {
        key.border = state.borderColor;
        key.borderWidth = state.borderWidth;
    }
    key.cornerRadius = state.cornerRadius;

    if (!m_renderCache)
        m_renderCache = std::make_unique<RenderCache>();
    RenderCache::Picture& picture = m_renderCache->pictures[part == Part::Over ? 1 : 0];
    const bool moving = !sameTransform(picture.lastShownAt, toDevice);
    picture.lastShownAt = toDevice;
    const bool sameLook = picture.image && picture.key == key;
    // A moving layer keeps its picture unless it is shown much larger or smaller than made.
    const qreal growth = sameLook ? scaleOf(toDevice) / scaleOf(picture.madeFor) : 0;
    const bool reusable = sameLook
        && (sameUpToWholePixels(picture.madeFor, toDevice) || (moving && growth > 0.8 && growth < 1.25));
    if (!reusable) {
        // On the device's pixel grid, with a pixel to spare around it: a picture shown turned
        // later fades out at its edges rather than stopping sharply.
        const QRect pixels = onDevice.toAlignedRect().adjusted(-1, -1, 1, 1);
        const CGContextRef bitmap = CGBitmapContextCreate(nullptr, std::size_t(pixels.width()), std::size_t(pixels.height()),
                                                          8, 0, CGColorSpaceCreateDeviceRGB(),
                                                          kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
        if (!bitmap)
            return false;
        const QTransform toPicture = toDevice * QTransform::fromTranslate(-pixels.x(), -pixels.y());
        // The bitmap's own device space has its y axis up.
        bitmap->concatCTM(QtBridge::toCGAffineTransform(toPicture * QtBridge::yUpTransform(pixels.height())));
        drawPart(*bitmap, state, flippedScreen, part, image, mask);
        picture.image = CGBitmapContextCreateImage(bitmap);
        if (!picture.image)
            return false;
        picture.key = std::move(key);
        picture.layerToPicture = toPicture;
        picture.madeFor = toDevice;
    }

    // From the picture's pixels to the device's pixels now.
    bool invertible = false;
    const QTransform pictureToDevice = picture.layerToPicture.inverted(&invertible) * toDevice;
    if (!invertible)
        return false;
    const QImage source = QtBridge::toQImage(*picture.image);
    const bool translates = std::abs(pictureToDevice.m11() - 1) < 1e-6 && std::abs(pictureToDevice.m22() - 1) < 1e-6
        && std::abs(pictureToDevice.m12()) < 1e-6 && std::abs(pictureToDevice.m21()) < 1e-6;
    QtBridge::paintWithQt(context, [&](QPainter& p, const QTransform&) {
        const QTransform deviceToQt = QTransform::fromScale(1 / ratio, 1 / ratio);
        if (translates) {
            // Pixel for pixel: a moving layer snaps to the nearest pixel, one at rest is there.
            p.setWorldTransform(deviceToQt);
            p.drawImage(QPoint(int(std::lround(pictureToDevice.dx())), int(std::lround(pictureToDevice.dy()))), source);
            return;
        }
        // Turned or scaled: filtered, its edges softened by the clear pixel around it.
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setWorldTransform(pictureToDevice * deviceToQt);
        p.drawImage(QPointF(0, 0), source);
    });
    return true;
}

CGImageRef CALayer::maskPicture(const State& state, double now)
{
    // The mask counts its changes and its animations' steps: its picture is kept while the mask
    // and the size it covers stay the same.
    if (!m_renderCache)
        m_renderCache = std::make_unique<RenderCache>();
    RenderCache& cache = *m_renderCache;
    if (cache.mask && cache.maskLayer == m_mask.get() && cache.maskGeneration == m_mask->m_generation
        && CGRectEqualToRect(cache.maskBounds, state.bounds) && cache.maskScale == m_contentsScale
        && cache.maskFlipped == m_geometryFlipped)
        return cache.mask;
    cache.mask = renderMask(state, now);
    cache.maskLayer = m_mask.get();
    cache.maskGeneration = m_mask->m_generation;
    cache.maskBounds = state.bounds;
    cache.maskScale = m_contentsScale;
    cache.maskFlipped = m_geometryFlipped;
    return cache.mask;
}
