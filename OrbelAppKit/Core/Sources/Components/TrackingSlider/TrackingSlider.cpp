/*
 * Records on the slider what its cell sees of a drag. The cell's three tracking overrides find the
 * slider through the control view, write its state and pass the work on to NSSliderCell; the end
 * of tracking also raises the count. The count can be read and set by key as well.
 */
#include "OrbelAppKit/Core/Sources/Components/TrackingSlider/TrackingSlider.h"

TrackingSlider::TrackingSlider(QWidget* parent) : NSSlider(parent) {}

TrackingSlider::TrackingSlider(CGRect frame) : NSSlider(frame)
{
    setCell(std::make_shared<TrackingSliderCell>());
}

NSObjectValue TrackingSlider::valueForKey(const std::string& key) const
{
    if (key == "trackingCount")
        return NSObjectValue(m_trackingCount);
    return NSSlider::valueForKey(key);
}

bool TrackingSlider::setValueForKey(const NSObjectValue& value, const std::string& key)
{
    if (key == "trackingCount") {
        const NSNumber* number = value.number();
        // A value that isn't a number is refused and leaves the count as it was.
        if (!number)
            return false;
        m_trackingCount = number->integerValue();
        return true;
    }
    return NSSlider::setValueForKey(value, key);
}

TrackingSlider* TrackingSliderCell::trackingSlider() const
{
    // Null under any other kind of view, in which case the overrides below just do the platform's
    // step.
    return dynamic_cast<TrackingSlider*>(controlView());
}

bool TrackingSliderCell::startTrackingAt(CGPoint startPoint, NSView* controlView)
{
    if (TrackingSlider* slider = trackingSlider())
        slider->setTrackingState(TrackingSlider::TrackingState::WillStart);
    return NSSliderCell::startTrackingAt(startPoint, controlView);
}

bool TrackingSliderCell::continueTracking(CGPoint lastPoint, CGPoint currentPoint, NSView* controlView)
{
    if (TrackingSlider* slider = trackingSlider())
        slider->setTrackingState(TrackingSlider::TrackingState::Continue);
    return NSSliderCell::continueTracking(lastPoint, currentPoint, controlView);
}

void TrackingSliderCell::stopTracking(CGPoint lastPoint, CGPoint stopPoint, NSView* controlView, bool mouseIsUp)
{
    NSSliderCell::stopTracking(lastPoint, stopPoint, controlView, mouseIsUp);
    if (TrackingSlider* slider = trackingSlider())
        slider->setTrackingState(TrackingSlider::TrackingState::DidStop);
    // Counts each stop, whatever mouseIsUp says, and only after the state reads DidStop.
    if (TrackingSlider* slider = trackingSlider())
        slider->m_trackingCount += 1;
}
