/*
 * Keeps the image and the background colour in the view's layer itself, so the accessors read and
 * write the layer directly and the view stores no copy. When the contents change, the layer asks
 * its delegate for an action; the delegate passes the question to the view's actionForLayer, which
 * answers with a fade.
 */
#include "OrbelAppKit/Core/Sources/Components/LayeredImageView/LayeredImageView.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSScreen+Extension.h"
#include "OrbelGraphics/Colour/CGColor+Colour.h"
#include "Platform/QuartzCore/CAAnimation.h"

// The layer holds its delegate weakly; the view owns this one and forwards to itself.
class LayeredImageView::LayerDelegate : public CALayerDelegate {
public:
    explicit LayerDelegate(LayeredImageView& view) : m_view(&view) {}
    // Shared ownership could let the delegate outlive the view; without its pointer it answers
    // std::nullopt instead of calling a destroyed view.
    void detach() { m_view = nullptr; }
    std::optional<CAAnimationRef> actionForLayer(CALayer& layer, const std::string& key) override
    {
        return m_view ? m_view->actionForLayer(layer, key) : std::nullopt;
    }

private:
    LayeredImageView* m_view;
};

LayeredImageView::LayeredImageView(QWidget* parent) : NSView(parent)
{
    thumbnailViewSetup();
}

LayeredImageView::LayeredImageView(CGRect frame) : NSView(frame)
{
    thumbnailViewSetup();
}

LayeredImageView::~LayeredImageView()
{
    if (m_layerDelegate)
        m_layerDelegate->detach();
}

void LayeredImageView::thumbnailViewSetup()
{
    // Has to come first: the lines below use layer() without a null check.
    setWantsLayer(true);
    // Stored in a member because a local pointer alone would let the delegate expire at the end of
    // this method, and the fades with it.
    m_layerDelegate = std::make_shared<LayerDelegate>(*this);
    layer()->setDelegate(m_layerDelegate);
    layer()->setContentsGravity(kCAGravityResizeAspect);
    layer()->setContentsScale(NSScreens::scale());
    layer()->setBackgroundColor(CGColors::black());
}

CGImageRef LayeredImageView::image() const
{
    return layer()->contents();
}

void LayeredImageView::setImage(CGImageRef image)
{
    layer()->setContents(std::move(image));
}

CGColorRef LayeredImageView::backgroundColor() const
{
    return layer()->backgroundColor();
}

void LayeredImageView::setBackgroundColor(CGColorRef color)
{
    layer()->setBackgroundColor(std::move(color));
}

std::optional<CAAnimationRef> LayeredImageView::actionForLayer(CALayer&, const std::string& key)
{
    if (key == "contents" && m_animationDuration != 0) {
        // A new transition is made for each change with the duration of that moment, so
        // setAnimationDuration affects the next image and not a fade already running.
        auto fade = std::make_shared<CATransition>();
        fade->setDuration(m_animationDuration);
        fade->setType(kCATransitionFade);
        return fade;
    }
    return std::nullopt;
}
