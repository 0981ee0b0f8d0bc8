#pragma once

#include "Platform/CoreGraphics/CGColor.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/QuartzCore/CAAnimation.h"
#include "Platform/QuartzCore/CATransform3D.h"
#include "Platform/QuartzCore/CAValue.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CGContext;
class CALayer;

// How contents sit in the bounds. Top is the side of greater y (the layer's y axis points up
// unless its superlayer's geometry is flipped).
inline constexpr const char* kCAGravityCenter = "center";
inline constexpr const char* kCAGravityTop = "top";
inline constexpr const char* kCAGravityBottom = "bottom";
inline constexpr const char* kCAGravityLeft = "left";
inline constexpr const char* kCAGravityRight = "right";
inline constexpr const char* kCAGravityTopLeft = "topLeft";
inline constexpr const char* kCAGravityTopRight = "topRight";
inline constexpr const char* kCAGravityBottomLeft = "bottomLeft";
inline constexpr const char* kCAGravityBottomRight = "bottomRight";
inline constexpr const char* kCAGravityResize = "resize";
inline constexpr const char* kCAGravityResizeAspect = "resizeAspect";
inline constexpr const char* kCAGravityResizeAspectFill = "resizeAspectFill";

// How a sublayer follows a change of its superlayer's size.
enum : std::uint32_t {
    kCALayerNotSizable = 0,
    kCALayerMinXMargin = 1u << 0,
    kCALayerWidthSizable = 1u << 1,
    kCALayerMaxXMargin = 1u << 2,
    kCALayerMinYMargin = 1u << 3,
    kCALayerHeightSizable = 1u << 4,
    kCALayerMaxYMargin = 1u << 5,
};
using CAAutoresizingMask = std::uint32_t;

// What a layer asks of the object that manages it (a view for its own layer). Held weakly.
class CALayerDelegate {
public:
    virtual ~CALayerDelegate() = default;
    // The action for a change of `key`: std::nullopt lets the layer look further (its actions,
    // then its default action); a null animation means no action at all.
    virtual std::optional<CAAnimationRef> actionForLayer(CALayer& /*layer*/, const std::string& /*key*/)
    {
        return std::nullopt;
    }
    // Answer true after setting the layer's contents to skip drawLayer.
    virtual bool displayLayer(CALayer& /*layer*/) { return false; }
    // Draws the layer's content in its coordinates (see CALayer::drawInContext).
    virtual void drawLayer(CALayer& /*layer*/, CGContext& /*context*/) {}
};

// A rectangle of content in a tree of layers, drawn by its host (a view) through
// renderInContext. Layers are made, changed and drawn on the main thread; they are held by
// std::shared_ptr, a superlayer holding its sublayers and its mask.
//
// Geometry: `bounds` is the layer's own coordinate space; `position` is where the point at
// `anchorPoint` (a fraction of the bounds' size) lies in the superlayer's space; `transform`
// turns the layer about that point. `frame` is derived from them.
//
// Changing an animatable property runs the action the layer finds for it: by default, in a tree
// that a host shows, the change animates from what is on screen to the new value over the
// current transaction's duration (CATransaction), unless the transaction disables actions.
// Every change, and every step of an animation, tells the host once that it must repaint.
class CALayer : public std::enable_shared_from_this<CALayer> {
public:
    CALayer();
    virtual ~CALayer();
    static std::shared_ptr<CALayer> layer() { return std::make_shared<CALayer>(); }

    // Geometry.
    CGRect bounds() const { return m_state.bounds; }
    void setBounds(CGRect bounds);
    CGPoint position() const { return m_state.position; }
    void setPosition(CGPoint position);
    CGPoint anchorPoint() const { return m_state.anchorPoint; }
    void setAnchorPoint(CGPoint anchorPoint);
    CGFloat zPosition() const { return m_state.zPosition; }
    void setZPosition(CGFloat zPosition);
    // The bounds placed in the superlayer's space: with a transform, the box around it.
    CGRect frame() const;
    // Sets bounds size and position so that the frame, the box around the transformed bounds,
    // is `frame` (the bounds take the size the inverse transform gives).
    void setFrame(CGRect frame);
    const CATransform3D& transform() const { return m_state.transform; }
    void setTransform(const CATransform3D& transform);
    CGAffineTransform affineTransform() const;
    void setAffineTransform(const CGAffineTransform& transform);
    bool isGeometryFlipped() const { return m_geometryFlipped; }
    // Sublayers are placed from the top of the bounds, y growing downwards; contents and text
    // stay upright, and drawInContext sees a y axis pointing down when the layer is flipped or
    // lies in flipped geometry (not both).
    void setGeometryFlipped(bool flipped);
    CAAutoresizingMask autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(CAAutoresizingMask mask) { m_autoresizingMask = mask; }

    // Points between the coordinates of layers of one tree (model values); a null layer, or one
    // of another tree, stands for the coordinates of this layer's root's superlayer space.
    CGPoint convertPointToLayer(CGPoint point, const CALayer* layer) const;
    CGPoint convertPointFromLayer(CGPoint point, const CALayer* layer) const;
    // Whether the point (in the layer's coordinates) lies in its bounds.
    bool containsPoint(CGPoint point) const;
    // The frontmost visible layer of this tree under a point of the superlayer's coordinates:
    // a sublayer before the layer itself; null when none is there.
    CALayer* hitTest(CGPoint point);

    // The tree. Sublayers are drawn in zPosition order, then in the order of the list.
    const std::vector<std::shared_ptr<CALayer>>& sublayers() const { return m_sublayers; }
    // Replaces the whole list (each new sublayer leaves its former superlayer first).
    void setSublayers(std::vector<std::shared_ptr<CALayer>> sublayers);
    CALayer* superlayer() const { return m_superlayer; }
    void addSublayer(const std::shared_ptr<CALayer>& layer);
    // An index past the end appends.
    void insertSublayerAtIndex(const std::shared_ptr<CALayer>& layer, std::size_t index);
    // Below (above) `sibling`; appends (inserts first) when `sibling` is not a sublayer.
    void insertSublayerBelow(const std::shared_ptr<CALayer>& layer, const CALayer* sibling);
    void insertSublayerAbove(const std::shared_ptr<CALayer>& layer, const CALayer* sibling);
    // Does nothing when `oldLayer` is not a sublayer; a null `newLayer` only removes.
    void replaceSublayer(const CALayer* oldLayer, const std::shared_ptr<CALayer>& newLayer);
    void removeFromSuperlayer();

    // Look.
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    float opacity() const { return float(m_state.opacity); }
    void setOpacity(float opacity);
    const CGColorRef& backgroundColor() const { return m_state.backgroundColor; }
    void setBackgroundColor(CGColorRef color);
    const CGColorRef& borderColor() const { return m_state.borderColor; }
    void setBorderColor(CGColorRef color);
    CGFloat borderWidth() const { return m_state.borderWidth; }
    void setBorderWidth(CGFloat width);
    CGFloat cornerRadius() const { return m_state.cornerRadius; }
    void setCornerRadius(CGFloat radius);
    bool masksToBounds() const { return m_masksToBounds; }
    // Clips the contents and sublayers to the bounds (rounded by the corner radius).
    void setMasksToBounds(bool masks);
    // Only what the mask layer covers shows, as much as its alpha says. The mask lies in this
    // layer's coordinates and has no superlayer.
    const std::shared_ptr<CALayer>& mask() const { return m_mask; }
    void setMask(std::shared_ptr<CALayer> mask);

    // Contents.
    const CGImageRef& contents() const { return m_state.contents; }
    void setContents(CGImageRef contents);
    const std::string& contentsGravity() const { return m_contentsGravity; }
    void setContentsGravity(std::string gravity);
    // Pixels of the contents per point: the natural size of an image is its size over the
    // scale, and drawn content is made at that many pixels per point.
    CGFloat contentsScale() const { return m_contentsScale; }
    void setContentsScale(CGFloat scale);

    // Drawn content. setNeedsDisplay asks for display() before the next render; display asks
    // the delegate, else draws drawInContext into a picture of the bounds' size at the contents
    // scale, shown as the layer's contents are (behind the sublayers).
    void setNeedsDisplay();
    bool needsDisplay() const { return m_needsDisplay; }
    void displayIfNeeded();
    virtual void display();
    // Draws the layer's own content in its coordinates; the default asks the delegate.
    virtual void drawInContext(CGContext& context);
    bool needsDisplayOnBoundsChange() const { return m_needsDisplayOnBoundsChange; }
    void setNeedsDisplayOnBoundsChange(bool needs) { m_needsDisplayOnBoundsChange = needs; }

    // Draws the layer and its sublayers into the context in the layer's coordinates (its own
    // position and transform are not applied), with the values animations show now.
    void renderInContext(CGContext& context);

    // The host's repaint request: called once after any change in the tree below this layer
    // (or of an animation's step), then not again until this layer has been rendered.
    void setHostNeedsDisplayHandler(std::function<void()> handler);

    // Delegate and actions.
    std::shared_ptr<CALayerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<CALayerDelegate>& delegate) { m_delegate = delegate; }
    // Actions by key; a null entry means no action for that key.
    const std::map<std::string, CAAnimationRef>& actions() const { return m_actions; }
    void setActions(std::map<std::string, CAAnimationRef> actions) { m_actions = std::move(actions); }
    // The delegate's answer, else the actions' entry, else defaultActionForKey; null for none.
    CAAnimationRef actionForKey(const std::string& key);
    // A basic animation of the key's property for the animatable keys, a fade for "contents",
    // null for the others.
    static CAAnimationRef defaultActionForKey(const std::string& key);

    // Explicit animations. Adding copies the animation and replaces one of the same key (that
    // one stops unfinished); an empty key makes one of its own.
    void addAnimation(const CAAnimationRef& animation, const std::string& key);
    CAAnimationRef animationForKey(const std::string& key) const;
    std::vector<std::string> animationKeys() const;
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();

    // A copy of the layer (no sublayers) with the values on screen now: the model values with
    // the running animations applied.
    std::shared_ptr<CALayer> presentationLayer() const;
    // Animatable properties by key path ("position.x", "bounds.size", "transform.scale"...);
    // an empty value for an unknown path.
    CAValue valueForKeyPath(const std::string& keyPath) const;
    CAValue presentationValueForKeyPath(const std::string& keyPath) const;
    // Sets an animatable property by key path, running its action; unknown paths do nothing.
    void setValueForKeyPath(const std::string& keyPath, const CAValue& value);

    std::string name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    // Run by the animation clock: ends the animations that are over, tells the host of the
    // step, and answers whether animations still run.
    bool advanceAnimations(double now);

    // The animatable values of a layer; subclasses keep theirs in `extra` by key.
    struct State {
        CGRect bounds{};
        CGPoint position{};
        CGPoint anchorPoint{0.5, 0.5};
        CGFloat zPosition = 0;
        double opacity = 1;
        CGColorRef backgroundColor;
        CGColorRef borderColor;
        CGFloat borderWidth = 0;
        CGFloat cornerRadius = 0;
        CATransform3D transform = CATransform3DIdentity;
        CGImageRef contents;
        std::map<std::string, CAValue> extra;
        // A running transition: the old look, and how far the new one has come in.
        struct Transition {
            CGImageRef previous;
            double progress = 1;
            std::string type;
            std::string subtype;
        };
        std::optional<Transition> transition;
    };

protected:
    CALayer(const CALayer& other);
    virtual std::shared_ptr<CALayer> makeCopy() const;

    // For subclasses: a change of an animatable value kept in State::extra.
    const CAValue& extraValue(const std::string& key) const;
    void setExtraValue(const std::string& key, CAValue value);
    // For subclasses whose look depends on values other than the animatable ones.
    void contentDidChange();
    // Whether the layer draws its own content again whenever its size or its extra values on
    // screen change (text and gradients), rather than only after setNeedsDisplay.
    virtual bool drawsFromState() const { return false; }
    // Draws the content for the state shown now; the default is drawInContext.
    virtual void drawContent(CGContext& context, const State& state);
    // Draws the contents picture in `rect` (outside transitions), its first row at the top of
    // the screen: a layer whose pictures are drawn at one size may keep copies at that size.
    virtual void drawContentsImage(CGContext& context, const CGRect& rect, const CGImageRef& image, bool flippedScreen);
    // The state the layer shows now.
    State presentationState(double now) const;
    const State& modelState() const { return m_state; }

private:
    struct RunningAnimation;
    friend class CAAnimationClock;

    void changeValue(const std::string& keyPath, const CAValue& value);
    // From this layer's coordinates to those of its superlayer (or, for a mask, of the layer
    // it masks).
    CGAffineTransform toSuperlayer() const;
    // From this layer's coordinates to the space its root stands in.
    CGAffineTransform toRootSpace() const;
    void runAction(const std::string& key, const CAValue& before);
    void didChange();
    CALayer* owner() const;
    CALayer* root();
    bool isShownByHost();
    void adopt(const std::shared_ptr<CALayer>& layer);
    void resizeSublayers(CGSize oldSize);
    void applyAnimations(State& state, double now) const;
    void finishAnimation(RunningAnimation& running, bool finished);
    State stateAt(double now) const;
    // Which of the layer's own pictures: all of it (a layer without sublayers), what lies under
    // the sublayers (background and contents), or what lies over them (the border).
    enum class Part { Whole, Under, Over };
    void render(CGContext& context, const State& state, bool flippedScreen, double now, double alpha);
    void renderFadedGroup(CGContext& context, const State& state, bool flippedScreen, double now, double alpha);
    void renderBody(CGContext& context, const State& state, bool flippedScreen, double now, double alpha,
                    bool hasShownSublayers, const CGImageRef& mask);
    void renderPart(CGContext& context, const State& state, bool flippedScreen, Part part, const CGImageRef& image,
                    const CGImageRef& mask);
    void drawPart(CGContext& context, const State& state, bool flippedScreen, Part part, const CGImageRef& image,
                  const CGImageRef& mask);
    bool drawPartFromCache(CGContext& context, const State& state, bool flippedScreen, Part part,
                           const CGImageRef& image, const CGImageRef& mask);
    void renderOwnContent(CGContext& context, const State& state, bool flippedScreen, const CGImageRef& image);
    CGImageRef maskPicture(const State& state, double now);
    CGImageRef renderMask(const State& state, double now);
    CGImageRef ensureBackingStore(const State& state, bool flippedScreen);

    State m_state;
    bool m_hidden = false;
    bool m_masksToBounds = false;
    bool m_geometryFlipped = false;
    bool m_needsDisplay = false;
    bool m_needsDisplayOnBoundsChange = false;
    bool m_hostNotified = false;
    bool m_drawingFlipped = false;
    CAAutoresizingMask m_autoresizingMask = kCALayerNotSizable;
    std::string m_contentsGravity = kCAGravityResize;
    CGFloat m_contentsScale = 1;
    std::string m_name;
    std::vector<std::shared_ptr<CALayer>> m_sublayers;
    CALayer* m_superlayer = nullptr;
    CALayer* m_maskedLayer = nullptr;
    std::shared_ptr<CALayer> m_mask;
    std::weak_ptr<CALayerDelegate> m_delegate;
    std::map<std::string, CAAnimationRef> m_actions;
    std::function<void()> m_hostHandler;
    std::vector<std::shared_ptr<RunningAnimation>> m_animations;
    std::uint64_t m_animationCounter = 0;

    // The drawn content and what it was drawn for.
    struct BackingStore;
    std::unique_ptr<BackingStore> m_backing;
    // The layer's own look rendered at the resolution it is shown at, composited each frame
    // instead of being drawn again, and the mask's picture.
    struct RenderCache;
    std::unique_ptr<RenderCache> m_renderCache;
    // Counts the changes of the layer and of the layers it owns (sublayers, mask).
    std::uint64_t m_generation = 0;
};

using CALayerRef = std::shared_ptr<CALayer>;
