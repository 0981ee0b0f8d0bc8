#pragma once

#include "Platform/AppKit/NSControl.h"
#include "Platform/AppKit/NSSliderCell.h"

#include <memory>

class QSlider;

// A slider over QSlider (which only draws): continuous double values between minValue and
// maxValue, vertical when taller than wide. A press anywhere on the track moves the knob
// there at once; the value follows the mouse until the release. A continuous slider (the
// default) sends its action at the press, at each move and at the release; otherwise only at
// the release. Tracking goes through the cell (startTrackingAt, continueTracking,
// stopTracking), so a cell subclass sees each step.
class NSSlider : public NSControl {
public:
    explicit NSSlider(QWidget* parent = nullptr);
    explicit NSSlider(CGRect frame);
    ~NSSlider() override;

    std::string className() const override { return "NSSlider"; }

    double minValue() const { return m_minValue; }
    void setMinValue(double value);
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double value);
    // Clamped to minValue...maxValue; NaN reads as minValue.
    void setObjectValue(const NSObjectValue& value) override;

    NSInteger numberOfTickMarks() const { return m_tickMarks; }
    void setNumberOfTickMarks(NSInteger count);
    bool allowsTickMarkValuesOnly() const { return m_tickValuesOnly; }
    void setAllowsTickMarkValuesOnly(bool value) { m_tickValuesOnly = value; }
    // The value of the tick mark closest to a value (the value itself without tick marks).
    double closestTickMarkValueToValue(double value) const;

    bool isVertical() const;

    NSSliderCell* cell() const { return m_cell.get(); }
    // The slider owns its cell; a null cell is refused.
    void setCell(std::shared_ptr<NSSliderCell> cell);

    // The value that a press at this point of the slider's coordinates selects.
    double valueForPoint(CGPoint point) const;
    // Whether the mouse is being tracked now.
    bool isTracking() const { return m_tracking; }

    void mouseDown(const NSEvent& event) override;
    void mouseDragged(const NSEvent& event) override;
    void mouseUp(const NSEvent& event) override;

protected:
    void objectValueDidChange() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setUp();
    void takeValueAtPoint(CGPoint point);
    double clamped(double value) const;
    double knobLength() const;

    double m_minValue = 0;
    double m_maxValue = 1;
    NSInteger m_tickMarks = 0;
    bool m_tickValuesOnly = false;
    bool m_tracking = false;
    CGPoint m_lastPoint;
    std::shared_ptr<NSSliderCell> m_cell;
    QSlider* m_qSlider = nullptr;
};
