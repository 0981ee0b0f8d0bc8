#include "Platform/AppKit/NSStepper.h"

#include <QResizeEvent>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace {

// A spin box with no text draws the platform's pair of arrows.
class Arrows : public QSpinBox {
public:
    explicit Arrows(QWidget* parent) : QSpinBox(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        setFrame(false);
        setRange(0, 2);
        setValue(1);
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
    setObjectValue(objectValue());
}

void NSStepper::setObjectValue(const NSObjectValue& value)
{
    double number = 0;
    if (const NSNumber* n = value.number())
        number = n->doubleValue();
    else if (const std::string* text = value.string())
        number = doubleFromText(*text);
    if (std::isnan(number))
        number = m_minValue;
    NSControl::setObjectValue(NSObjectValue(std::clamp(number, std::min(m_minValue, m_maxValue), std::max(m_minValue, m_maxValue))));
}

void NSStepper::step(int direction)
{
    if (!isEnabled())
        return;
    double value = doubleValue() + direction * m_increment;
    if (value > m_maxValue)
        value = m_valueWraps ? m_minValue : m_maxValue;
    else if (value < m_minValue)
        value = m_valueWraps ? m_maxValue : m_minValue;
    setObjectValue(NSObjectValue(value));
    userDidChangeValue();
}

void NSStepper::mouseDown(const NSEvent& event)
{
    const CGPoint point = event.locationInView(this);
    // Bounds run y-up (unless flipped): the upper arrow is the half with the larger y.
    const bool upper = isFlipped() ? point.y < CGRectGetMidY(bounds()) : point.y >= CGRectGetMidY(bounds());
    step(upper ? +1 : -1);
}
