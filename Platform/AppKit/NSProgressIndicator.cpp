/*
 * Turns the indicator's state into what a child QProgressBar shows. Both constructors create the
 * bar through setUp, and the setters and the start and stop calls store their change and end in
 * showProgress, which derives range, value and visibility afresh from the fields. The value is
 * clamped when it is stored, so the limits have to be set before a value that lies outside the
 * current ones.
 */
#include "Platform/AppKit/NSProgressIndicator.h"

#include <QProgressBar>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace {

// QProgressBar counts in integers, so the fraction is scaled to this many steps: 25 between 0 and
// 100 is drawn as 2500.
constexpr int barSteps = 10000;

} // namespace

NSProgressIndicator::NSProgressIndicator(QWidget* parent) : NSView(parent)
{
    setUp();
}

NSProgressIndicator::NSProgressIndicator(CGRect frame) : NSView(frame)
{
    setUp();
}

void NSProgressIndicator::setUp()
{
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    // Mouse events over the bar reach this view instead, as if the child were not there.
    m_bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_bar->setGeometry(rect());
    showProgress();
}

void NSProgressIndicator::resizeEvent(QResizeEvent* event)
{
    NSView::resizeEvent(event);
    m_bar->setGeometry(rect());
}

void NSProgressIndicator::setStyle(NSProgressIndicatorStyle style)
{
    m_style = style;
    showProgress();
}

void NSProgressIndicator::setIndeterminate(bool indeterminate)
{
    m_indeterminate = indeterminate;
    showProgress();
}

void NSProgressIndicator::setMinValue(double value)
{
    m_minValue = value;
    // Stores the value again so that it obeys the new limit: raising the minimum to 20 turns a
    // value of 10 into 20, and lowering it later does not bring the 10 back.
    setDoubleValue(m_value);
}

void NSProgressIndicator::setMaxValue(double value)
{
    m_maxValue = value;
    setDoubleValue(m_value);
}

void NSProgressIndicator::setDoubleValue(double value)
{
    // NaN would pass through std::clamp unchanged, since its comparisons are all false.
    if (std::isnan(value))
        value = m_minValue;
    // std::clamp needs its lower bound first, and the minimum may exceed the maximum while the two
    // are being set one after the other.
    m_value = std::clamp(value, std::min(m_minValue, m_maxValue), std::max(m_minValue, m_maxValue));
    showProgress();
}

void NSProgressIndicator::setDisplayedWhenStopped(bool displayed)
{
    m_displayedWhenStopped = displayed;
    showProgress();
}

void NSProgressIndicator::startAnimation(NSObject*)
{
    m_animating = true;
    showProgress();
}

void NSProgressIndicator::stopAnimation(NSObject*)
{
    m_animating = false;
    showProgress();
}

void NSProgressIndicator::showProgress()
{
    // Qt shows a busy bar for an empty range.
    const bool busy = m_indeterminate || m_style == NSProgressIndicatorStyle::Spinning;
    if (busy && m_animating) {
        m_bar->setRange(0, 0);
    } else {
        m_bar->setRange(0, barSteps);
        const double span = m_maxValue - m_minValue;
        // Equal limits would divide by zero, so they show an empty bar, as a stopped busy one
        // does. Reversed limits still work: 25 between 100 and 0 gives -75 / -100 = 0.75.
        const double fraction = busy || span == 0 ? 0 : (m_value - m_minValue) / span;
        m_bar->setValue(int(std::lround(std::clamp(fraction, 0.0, 1.0) * barSteps)));
    }
    m_bar->setVisible(m_animating || m_displayedWhenStopped);
}
