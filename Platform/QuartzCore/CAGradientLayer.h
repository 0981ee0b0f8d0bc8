#pragma once

#include "Platform/QuartzCore/CALayer.h"

#include <vector>

inline constexpr const char* kCAGradientLayerAxial = "axial";
inline constexpr const char* kCAGradientLayerRadial = "radial";

// A layer filled with a colour ramp from `startPoint` to `endPoint`, both in the unit space of
// the bounds ((0, 0) the bottom-left corner, (1, 1) the top-right one, as the layer's axes
// run). Locations place the colours along the way (evenly spread when absent or not one per
// colour). The ramp is drawn once per change and kept.
class CAGradientLayer : public CALayer {
public:
    CAGradientLayer();
    static std::shared_ptr<CAGradientLayer> layer() { return std::make_shared<CAGradientLayer>(); }

    std::vector<CGColorRef> colors() const;
    void setColors(std::vector<CGColorRef> colors);
    std::vector<double> locations() const;
    void setLocations(std::vector<double> locations);
    CGPoint startPoint() const;
    void setStartPoint(CGPoint point);
    CGPoint endPoint() const;
    void setEndPoint(CGPoint point);
    const std::string& type() const { return m_type; }
    // Radial: the ramp runs from the start point outwards to the distance of the end point.
    void setType(std::string type);

protected:
    CAGradientLayer(const CAGradientLayer& other) = default;
    std::shared_ptr<CALayer> makeCopy() const override;
    bool drawsFromState() const override { return true; }
    void drawContent(CGContext& context, const State& state) override;

private:
    std::string m_type = kCAGradientLayerAxial;
};
