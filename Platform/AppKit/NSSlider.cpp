/*
 * Keeps a slider's value as a double and shows it through a QSlider that only draws. Mouse points
 * become values in valueForPoint, which allows for the knob's length, tick marks and the range;
 * objectValueDidChange turns the stored value into one of the QSlider's integer positions. A drag
 * runs from mouseDown through mouseDragged to mouseUp, with the cell told of each stage and able
 * to end it early. m_tracking says whether a drag is under way, and m_lastPoint holds the point
 * the cell saw last.
 */
#include "Platform/AppKit/NSSlider.h"

#include <QResizeEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace {

// QSlider's integer positions; the slider's own value stays a double.
constexpr int positionSteps = 100000;

} // namespace

NSSlider::NSSlider(QWidget* parent) : NSControl(parent)
{
    setUp();
}

NSSlider::NSSlider(CGRect frame) : NSControl(frame)
{
    setUp();
}

NSSlider::~NSSlider() = default;

void NSSlider::setUp()
{
    m_cell = std::make_shared<NSSliderCell>();
    m_cell->setControlView(this);
    setContinuous(true);
    m_qSlider = new QSlider(this);
    // The slider view takes the mouse itself; the Qt slider only draws.
    m_qSlider->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_qSlider->setFocusPolicy(Qt::NoFocus);
    m_qSlider->setRange(0, positionSteps);
    m_qSlider->setGeometry(rect());
    NSControl::setObjectValue(NSObjectValue(0.0));
}

// A null cell is ignored, since the mouse methods use m_cell unchecked. The old cell is detached
// before the new one is attached, so setting the same cell again leaves it attached.
void NSSlider::setCell(std::shared_ptr<NSSliderCell> cell)
{
    if (!cell)
        return;
    m_cell->setControlView(nullptr);
    m_cell = std::move(cell);
    m_cell->setControlView(this);
}

bool NSSlider::isVertical() const
{
    const CGSize size = frame().size;
    return size.height > size.width;
}

void NSSlider::setMinValue(double value)
{
    m_minValue = value;
    // Setting the value again fits it to the new range.
    setObjectValue(objectValue());
}

void NSSlider::setMaxValue(double value)
{
    m_maxValue = value;
    // With a value of 80, lowering the maximum from 100 to 50 brings the value to 50, given a
    // minimum below that.
    setObjectValue(objectValue());
}

void NSSlider::setNumberOfTickMarks(NSInteger count)
{
    m_tickMarks = std::max<NSInteger>(0, count);
    m_qSlider->setTickPosition(m_tickMarks > 0 ? QSlider::TicksBelow : QSlider::NoTicks);
    // Five marks have four gaps, so the interval is 100000 / 4 = 25000 positions.
    m_qSlider->setTickInterval(m_tickMarks > 1 ? positionSteps / int(m_tickMarks - 1) : 0);
}

// From 0 to 10 with 5 marks the step is 2.5; a value of 6 lies at 2.4 steps, rounds to mark 2 and
// gives 5. A single mark stands at the middle of the range, and without marks the value comes back
// unchanged.
double NSSlider::closestTickMarkValueToValue(double value) const
{
    if (m_tickMarks < 2)
        return m_tickMarks == 1 ? (m_minValue + m_maxValue) / 2 : value;
    const double step = (m_maxValue - m_minValue) / double(m_tickMarks - 1);
    if (step == 0)
        return m_minValue;
    const double index = std::clamp(std::round((value - m_minValue) / step), 0.0, double(m_tickMarks - 1));
    return m_minValue + index * step;
}

double NSSlider::clamped(double value) const
{
    if (std::isnan(value))
        return m_minValue;
    // The minimum may be larger than the maximum, which reverses the slider; std::clamp needs its
    // limits in order.
    const double low = std::min(m_minValue, m_maxValue);
    const double high = std::max(m_minValue, m_maxValue);
    return std::clamp(value, low, high);
}

// Takes a number or text; any other kind of value counts as 0 and is then clamped, so a range of 5
// to 10 gives 5.
void NSSlider::setObjectValue(const NSObjectValue& value)
{
    double number = 0;
    if (const NSNumber* n = value.number())
        number = n->doubleValue();
    else if (const std::string* text = value.string())
        number = doubleFromText(*text);
    NSControl::setObjectValue(NSObjectValue(clamped(number)));
}

void NSSlider::objectValueDidChange()
{
    const double span = m_maxValue - m_minValue;
    // A value of 20 in 0 to 50 gives 0.4, position 40000. In a reversed range both differences
    // change sign, so the fraction still runs from 0 to 1; an empty range puts the knob at the
    // start.
    const double fraction = span != 0 ? (doubleValue() - m_minValue) / span : 0;
    m_qSlider->setValue(int(std::lround(std::clamp(fraction, 0.0, 1.0) * positionSteps)));
    NSControl::objectValueDidChange();
}

void NSSlider::resizeEvent(QResizeEvent* event)
{
    NSControl::resizeEvent(event);
    m_qSlider->setOrientation(isVertical() ? Qt::Vertical : Qt::Horizontal);
    m_qSlider->setGeometry(rect());
}

// Asks the current Qt style, so hit testing matches the knob as it is drawn.
double NSSlider::knobLength() const
{
    QStyleOptionSlider option;
    option.initFrom(m_qSlider);
    option.orientation = m_qSlider->orientation();
    return m_qSlider->style()->pixelMetric(QStyle::PM_SliderLength, &option, m_qSlider);
}

double NSSlider::valueForPoint(CGPoint point) const
{
    // The knob's centre travels from half a knob inside one end to half a knob inside the
    // other; bounds run y-up, so a vertical slider grows upward as the platform's does.
    const CGSize size = bounds().size;
    const double length = knobLength();
    const double travel = (isVertical() ? size.height : size.width) - length;
    const double along = (isVertical() ? point.y - bounds().origin.y : point.x - bounds().origin.x) - length / 2;
    // In a slider 120 wide with a knob of 20 the travel is 100, and x = 60 gives (60 - 10) / 100 =
    // 0.5. A slider no longer than its knob gives the minimum.
    const double fraction = travel > 0 ? std::clamp(along / travel, 0.0, 1.0) : 0.0;
    double value = m_minValue + fraction * (m_maxValue - m_minValue);
    if (m_tickValuesOnly)
        value = closestTickMarkValueToValue(value);
    return clamped(value);
}

void NSSlider::takeValueAtPoint(CGPoint point)
{
    NSControl::setObjectValue(NSObjectValue(valueForPoint(point)));
}

void NSSlider::mouseDown(const NSEvent& event)
{
    if (!isEnabled())
        return;
    const CGPoint point = event.locationInView(this);
    m_lastPoint = point;
    m_tracking = m_cell->startTrackingAt(point, this);
    takeValueAtPoint(point);
    if (isContinuous())
        userDidChangeValue();
    // The cell declined to track, so the stop step and the closing action happen now; mouseUp will
    // return early.
    if (!m_tracking) {
        m_cell->stopTracking(point, point, this, false);
        userDidChangeValue();
    }
}

void NSSlider::mouseDragged(const NSEvent& event)
{
    if (!m_tracking)
        return;
    const CGPoint point = event.locationInView(this);
    const CGPoint last = m_lastPoint;
    m_lastPoint = point;
    // When the cell ends the drag, the value stays where the previous point put it, and further
    // drags and the release are ignored.
    if (!m_cell->continueTracking(last, point, this)) {
        m_tracking = false;
        m_cell->stopTracking(last, point, this, false);
        userDidChangeValue();
        return;
    }
    takeValueAtPoint(point);
    if (isContinuous())
        userDidChangeValue();
}

void NSSlider::mouseUp(const NSEvent& event)
{
    if (!m_tracking)
        return;
    m_tracking = false;
    const CGPoint point = event.locationInView(this);
    // The release point sets the final value even if no drag event reported it; a slider that is
    // not continuous sends its action only after this.
    takeValueAtPoint(point);
    // The cell's stop step comes before the last action, which therefore sees the drag over.
    m_cell->stopTracking(m_lastPoint, point, this, true);
    userDidChangeValue();
}
