#pragma once

#include "Platform/AppKit/NSView.h"
#include "Platform/CoreGraphics/CGColor.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/QuartzCore/CALayer.h"

#include <memory>

// Shows one image as its layer's contents, scaled to fit with its aspect kept on black, and
// cross-fades to each new image over `animationDuration` seconds (0: no fade of its own).
class LayeredImageView : public NSView {
public:
    explicit LayeredImageView(QWidget* parent = nullptr);
    explicit LayeredImageView(CGRect frame);
    ~LayeredImageView() override;

    std::string className() const override { return "LayeredImageView"; }

    std::shared_ptr<CALayer> imageLayer() const { return layer(); }
    CGImageRef image() const;
    void setImage(CGImageRef image);
    CGColorRef backgroundColor() const;
    void setBackgroundColor(CGColorRef color);
    double animationDuration() const { return m_animationDuration; }
    void setAnimationDuration(double seconds) { m_animationDuration = seconds; }

    // The action the view gives its layer for a change of `key`: a fade for the contents;
    // std::nullopt leaves the others to the layer, as for any view.
    virtual std::optional<CAAnimationRef> actionForLayer(CALayer& layer, const std::string& key);

private:
    class LayerDelegate;
    void thumbnailViewSetup();

    double m_animationDuration = 0.5;
    std::shared_ptr<LayerDelegate> m_layerDelegate;
};
