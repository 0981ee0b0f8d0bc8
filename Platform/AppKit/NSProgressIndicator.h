/*
 * Declares a progress view that keeps its limits, value, style and animation flag itself and uses
 * the Qt bar only for drawing. The getters answer from these fields and never from the bar, whose
 * integer scale would lose precision.
 */
#pragma once

#include "Platform/AppKit/NSView.h"

class QProgressBar;

enum class NSProgressIndicatorStyle : NSUInteger {
    Bar = 0,
    Spinning = 1,
};

// A progress bar over QProgressBar: a determinate bar shows doubleValue between minValue and
// maxValue; an indeterminate one shows Qt's busy bar while animating. Hidden when stopped
// unless displayedWhenStopped.
class NSProgressIndicator : public NSView {
public:
    explicit NSProgressIndicator(QWidget* parent = nullptr);
    explicit NSProgressIndicator(CGRect frame);

    std::string className() const override { return "NSProgressIndicator"; }

    NSProgressIndicatorStyle style() const { return m_style; }
    void setStyle(NSProgressIndicatorStyle style);
    bool isIndeterminate() const { return m_indeterminate; }
    void setIndeterminate(bool indeterminate);
    double minValue() const { return m_minValue; }
    void setMinValue(double value);
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double value);
    double doubleValue() const { return m_value; }
    // Clamped to minValue...maxValue.
    void setDoubleValue(double value);
    // What goes past a limit is lost: with the default limits, 95 plus 10 stores 100, and taking
    // 10 away again gives 90.
    void incrementBy(double delta) { setDoubleValue(m_value + delta); }
    bool isDisplayedWhenStopped() const { return m_displayedWhenStopped; }
    void setDisplayedWhenStopped(bool displayed);

    void startAnimation(NSObject* sender = nullptr);
    void stopAnimation(NSObject* sender = nullptr);
    bool isAnimating() const { return m_animating; }

    // Its range is not minValue to maxValue, and the next change to the indicator overwrites
    // whatever is set on it directly.
    QProgressBar* qProgressBar() const { return m_bar; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setUp();
    void showProgress();

    NSProgressIndicatorStyle m_style = NSProgressIndicatorStyle::Bar;
    // A new indicator is indeterminate, so doubleValue is stored but not drawn until
    // setIndeterminate(false).
    bool m_indeterminate = true;
    double m_minValue = 0;
    double m_maxValue = 100;
    double m_value = 0;
    bool m_displayedWhenStopped = true;
    bool m_animating = false;
    // Owned by Qt as a child of this view.
    QProgressBar* m_bar = nullptr;
};
