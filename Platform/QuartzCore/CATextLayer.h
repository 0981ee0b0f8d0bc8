#pragma once

#include "Platform/CoreText/CFAttributedString.h"
#include "Platform/QuartzCore/CALayer.h"

#include <string>

inline constexpr const char* kCAAlignmentNatural = "natural";
inline constexpr const char* kCAAlignmentLeft = "left";
inline constexpr const char* kCAAlignmentRight = "right";
inline constexpr const char* kCAAlignmentCenter = "center";
inline constexpr const char* kCAAlignmentJustified = "justified";

inline constexpr const char* kCATruncationNone = "none";
inline constexpr const char* kCATruncationStart = "start";
inline constexpr const char* kCATruncationMiddle = "middle";
inline constexpr const char* kCATruncationEnd = "end";

// A layer that draws a text from the top of its bounds: a plain string in its font, size and
// foreground colour, or an attributed string whose font, colour and alignment take their place.
// Lines break only where the text breaks them unless it wraps; text wider (or, wrapped, taller)
// than the bounds is cut, or shortened with an ellipsis as the truncation mode says. The text
// is laid out and drawn once per change, at the contents scale, and kept.
class CATextLayer : public CALayer {
public:
    CATextLayer();
    static std::shared_ptr<CATextLayer> layer() { return std::make_shared<CATextLayer>(); }

    const std::string& string() const { return m_string; }
    void setString(std::string string);
    const CFAttributedStringRef& attributedString() const { return m_attributed; }
    // Shown instead of the plain string while set.
    void setAttributedString(CFAttributedStringRef string);

    // A font name as CTFontCreateWithName takes it ("Helvetica" by default).
    const std::string& font() const { return m_font; }
    void setFont(std::string name);
    CGFloat fontSize() const;
    void setFontSize(CGFloat size);
    // Opaque white by default; none draws no text.
    CGColorRef foregroundColor() const;
    void setForegroundColor(CGColorRef color);
    const std::string& alignmentMode() const { return m_alignment; }
    void setAlignmentMode(std::string mode);
    const std::string& truncationMode() const { return m_truncation; }
    void setTruncationMode(std::string mode);
    bool isWrapped() const { return m_wrapped; }
    void setWrapped(bool wrapped);

protected:
    CATextLayer(const CATextLayer& other) = default;
    std::shared_ptr<CALayer> makeCopy() const override;
    bool drawsFromState() const override { return true; }
    void drawContent(CGContext& context, const State& state) override;

private:
    std::string m_string;
    CFAttributedStringRef m_attributed;
    std::string m_font = "Helvetica";
    std::string m_alignment = kCAAlignmentNatural;
    std::string m_truncation = kCATruncationNone;
    bool m_wrapped = false;
};
