/*
 * Steps a bounded value by clicks on a painted pair of arrows. The arrows only draw: mouseDown
 * picks the half that was pressed and calls step, which wraps or stops at the ends, stores the
 * value through setObjectValue and then reports the change. New limits also send the current value
 * through setObjectValue, so one clamp serves them all.
 */
#include "Platform/AppKit/NSStepper.h"

#include <QResizeEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>

namespace {

// The platform's pair of arrows, drawn with the style's spin-box arrows in a button frame.
class Arrows : public QWidget {
public:
    explicit Arrows(QWidget* parent) : QWidget(parent)
    {
        // Presses must reach the stepper itself, which tells the arrows apart by position.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const int half = height() / 2;
        // The lower half takes the odd pixel: a height of 27 splits into 13 and 14.
        const QRect halves[2] = {QRect(0, 0, width(), half), QRect(0, half, width(), height() - half)};
        const QStyle::PrimitiveElement arrows[2] = {QStyle::PE_IndicatorSpinUp, QStyle::PE_IndicatorSpinDown};
        for (int i = 0; i < 2; ++i) {
            QStyleOptionButton button;
            button.initFrom(this);
            button.rect = halves[i];
            style()->drawControl(QStyle::CE_PushButtonBevel, &button, &painter, this);
            QStyleOption arrow;
            arrow.initFrom(this);
            arrow.rect = halves[i].adjusted(2, 2, -2, -2);
            style()->drawPrimitive(arrows[i], &arrow, &painter, this);
        }
    }
};

} // namespace

NSStepper::NSStepper(QWidget* parent) : NSControl(parent)
{
    setUp();
}

NSStepper::NSStepper(CGRect frame) : NSControl(frame)
{
    setUp();
}

NSStepper::~NSStepper() = default;

void NSStepper::setUp()
{
    m_arrows = new Arrows(this);
    m_arrows->setGeometry(rect());
    // Goes straight to the base class, past the clamp; 0 lies within the default limits of 0 to
    // 59.
    NSControl::setObjectValue(NSObjectValue(0.0));
}

void NSStepper::resizeEvent(QResizeEvent* event)
{
    NSControl::resizeEvent(event);
    m_arrows->setGeometry(rect());
}

void NSStepper::enabledDidChange()
{
    m_arrows->setEnabled(isEnabled());
    NSControl::enabledDidChange();
}

void NSStepper::setMinValue(double value)
{
    m_minValue = value;
    setObjectValue(objectValue());
}

void NSStepper::setMaxValue(double value)
{
    m_maxValue = value;
    // Storing the value again applies the new limit: 40 becomes 30 when the maximum drops to 30.
    setObjectValue(objectValue());
}

void NSStepper::setObjectValue(const NSObjectValue& value)
{
    // Stays 0 for a value that is neither a number nor text.
    double number = 0;
    if (const NSNumber* n = value.number())
        number = n->doubleValue();
    else if (const std::string* text = value.string())
        number = doubleFromText(*text);
    // Must come before the clamp: comparisons with NaN are false, so std::clamp would let it
    // through.
    if (std::isnan(number))
        number = m_minValue;
    // Limits are set one at a time and may cross for a while, and std::clamp needs them in order.
    // With the maximum still 59, a minimum of 100 clamps to 59...100.
    NSControl::setObjectValue(
        NSObjectValue(std::clamp(number, std::min(m_minValue, m_maxValue), std::max(m_minValue, m_maxValue))));
}

void NSStepper::step(int direction)
{
    if (!isEnabled())
        return;
    double value = doubleValue() + direction * m_increment;
    // Wrapping lands on the other end and drops the overshoot: with limits 0 to 59 and an
    // increment of 5, 58 steps to 0, not 4. Reaching 59 exactly does not wrap.
    if (value > m_maxValue)
        value = m_valueWraps ? m_minValue : m_maxValue;
    else if (value < m_minValue)
        value = m_valueWraps ? m_maxValue : m_minValue;
    setObjectValue(NSObjectValue(value));
    // Comes after the value is stored, so that the receiver reads the new one. It also runs when
    // the value stayed at an end.
    userDidChangeValue();
}

void NSStepper::mouseDown(const NSEvent& event)
{
    const CGPoint point = event.locationInView(this);
    // Bounds run y-up (unless flipped): the upper arrow is the half with the larger y.
    const bool upper = isFlipped() ? point.y < CGRectGetMidY(bounds()) : point.y >= CGRectGetMidY(bounds());
    step(upper ? +1 : -1);
}
