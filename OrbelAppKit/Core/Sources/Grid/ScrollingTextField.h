#pragma once

#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSTextField.h"

#include <memory>

class CAAnimation;
class CAGradientLayer;
class CALayer;
class CATextLayer;

// A label whose text, when wider than the field, scrolls left in an endless loop: two copies
// of the text one behind the other with a gap between them rest, slide until the second stands
// where the first started, rest again, and so on. The text is drawn by two text layers under a
// gradient mask that fades the edges; the text field itself draws nothing.
//
// Every change of the text, font, alignment, size or speed lays the field out again: a run in
// progress stops, and wide text starts moving after a pause. The pauses and the runs keep time
// on the animation clock; only one pause is ever pending, and none outlives the field.
class ScrollingTextField : public NSTextField {
public:
    explicit ScrollingTextField(QWidget* parent = nullptr);
    explicit ScrollingTextField(CGRect frame);
    ~ScrollingTextField() override;

    std::string className() const override { return "ScrollingTextField"; }
    void awakeFromNib() override;

    // Points per second; 0 or less keeps the text still.
    virtual double scrollingRate() const { return m_scrollingRate; }
    virtual void setScrollingRate(double rate);
    // The gap between the end of the first copy and the start of the second, in points.
    virtual CGFloat scrollingOffset() const { return m_scrollingOffset; }
    virtual void setScrollingOffset(CGFloat offset);

    // scrollingRate and scrollingOffset by name, as numbers, for interface files.
    NSObjectValue valueForKey(const std::string& key) const override;
    bool setValueForKey(const NSObjectValue& value, const std::string& key) override;

    // The font of the text (the system font of 13 points at first).
    const NSFontRef& font() const { return m_font; }
    void setFont(NSFontRef font);
    // These hide the field's own (not virtual), to lay the text layers out again.
    void setTextColor(NSColorRef color);
    void setAlignment(NSTextAlignment alignment);

    void setFrame(CGRect frame) override;
    void viewDidMoveToWindow() override;
    void drawRect(CGRect dirtyRect) override;

    // The text's width as last measured; whether a run is moving the text now.
    CGFloat stringWidth() const { return m_stringWidth; }
    bool isScrolling() const { return m_scrolling; }
    // The layers, made on first use.
    std::shared_ptr<CATextLayer> firstLayer();
    std::shared_ptr<CATextLayer> secondLayer();
    std::shared_ptr<CAGradientLayer> maskLayer();

    // Seconds of rest before a run and after one.
    static constexpr double pauseDuration = 2.0;

protected:
    void objectValueDidChange() override;
    virtual void updateLayerFrames();
    virtual void scrollTextField();
    virtual void animationDidStop(CAAnimation& animation, bool finished);

private:
    class AnimationDelegate;

    void setUp();
    std::shared_ptr<CALayer> rootLayer();
    std::shared_ptr<CATextLayer> makeTextLayer();
    std::string layerAlignmentMode() const;
    // Runs `step` after the pause unless another pause, a layout or the field's end comes first.
    void schedulePause(void (ScrollingTextField::*step)());
    void cancelPause();

    double m_scrollingRate = 20.0;
    CGFloat m_scrollingOffset = 50.0;
    CGFloat m_stringWidth = 0;
    bool m_scrolling = false;
    NSFontRef m_font;
    std::shared_ptr<CALayer> m_rootLayer;
    std::shared_ptr<CATextLayer> m_firstLayer;
    std::shared_ptr<CATextLayer> m_secondLayer;
    std::shared_ptr<CAGradientLayer> m_maskLayer;
    std::shared_ptr<AnimationDelegate> m_animationDelegate;
    std::shared_ptr<bool> m_pendingPause;
    bool m_settingUp = false;
};
