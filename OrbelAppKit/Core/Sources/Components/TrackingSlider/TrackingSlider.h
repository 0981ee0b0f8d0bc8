#pragma once

#include "Platform/AppKit/NSSlider.h"

#include <cstdint>

class TrackingSliderCell;

// A slider that tells whether the user is dragging its knob now and how many drags have
// ended. Its TrackingSliderCell writes the state at each tracking step. Made in code, the
// slider installs that cell itself; loaded from an interface file it keeps the cell the file
// gives it (a plain cell never reports anything).
class TrackingSlider : public NSSlider {
public:
    enum class TrackingState { WillStart, Continue, DidStop };

    // From an interface file: the cell stays the platform's unless the form sets one.
    explicit TrackingSlider(QWidget* parent = nullptr);
    // From code: installs a TrackingSliderCell after the platform slider is made.
    explicit TrackingSlider(CGRect frame);

    std::string className() const override { return "TrackingSlider"; }

    TrackingState trackingState() const { return m_trackingState; }
    std::int64_t trackingCount() const { return m_trackingCount; }
    void setTrackingCount(std::int64_t count) { m_trackingCount = count; }

    // "trackingCount" is also a key an interface file may set.
    NSObjectValue valueForKey(const std::string& key) const override;
    bool setValueForKey(const NSObjectValue& value, const std::string& key) override;

private:
    friend class TrackingSliderCell;
    void setTrackingState(TrackingState state) { m_trackingState = state; }

    TrackingState m_trackingState = TrackingState::DidStop;
    std::int64_t m_trackingCount = 0;
};

// The cell that reports the tracking steps to its TrackingSlider: the state is written before
// the platform's start and continue steps, and after its stop step, so that during the stop
// step the slider still reads WillStart or Continue.
class TrackingSliderCell : public NSSliderCell {
public:
    std::string className() const override { return "TrackingSliderCell"; }

    // The control view when it is a TrackingSlider, looked up at every use.
    TrackingSlider* trackingSlider() const;

    bool startTrackingAt(CGPoint startPoint, NSView* controlView) override;
    bool continueTracking(CGPoint lastPoint, CGPoint currentPoint, NSView* controlView) override;
    void stopTracking(CGPoint lastPoint, CGPoint stopPoint, NSView* controlView, bool mouseIsUp) override;
};
