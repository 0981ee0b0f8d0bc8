/*
 * Turns clicks on a stepper into changes of another control's number. The setup makes the stepper
 * its own target and gives it a range of a single step, so its value rests at one end or the other
 * after a click. performIncrement reads the direction from that end, works out the new number from
 * the other control's present value, and writes it back there. The property table gives key-based
 * access to the linked control, the decimals and the step.
 */
#include "OrbelAppKit/Core/Sources/Components/IncrementStepper/IncrementStepper.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSControl+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSObjectValue+Extension.h"
#include "OrbelFoundation/Core/Sources/Geometry/RealNumberType.h"
#include "OrbelFoundation/Core/Sources/KVO/KeyValuePropertyTable.h"
#include "Platform/AppKit/NSNumberFormatter.h"

#include <algorithm>

namespace {

using StepperProperties = KeyValuePropertyTable<IncrementStepper>;

const StepperProperties& stepperProperties()
{
    // Built on the first call and shared by all steppers; the accessors receive the stepper to act
    // on as an argument.
    static const StepperProperties properties = {
        {"control", [](const IncrementStepper& s) { return weakObjectValue(s.control()); },
         weakObjectSetter<IncrementStepper, NSControl>([](IncrementStepper& s, NSControl* c) { s.setControl(c); })},
        {"places", [](const IncrementStepper& s) { return NSObjectValue(s.places()); },
         StepperProperties::number([](IncrementStepper& s, const NSNumber& n) { s.setPlaces(n.integerValue()); })},
        {"incrementValue", [](const IncrementStepper& s) { return NSObjectValue(s.incrementValue()); },
         StepperProperties::number(
             [](IncrementStepper& s, const NSNumber& n) { s.setIncrementValue(n.doubleValue()); })},
    };
    return properties;
}

} // namespace

IncrementStepper::IncrementStepper(QWidget* parent) : NSStepper(parent)
{
    registerAction("performIncrement:", &IncrementStepper::performIncrement);
}

IncrementStepper::IncrementStepper(CGRect frame) : NSStepper(frame)
{
    // Registered before stepperSetup names the same selector as the stepper's action.
    registerAction("performIncrement:", &IncrementStepper::performIncrement);
    stepperSetup();
}

void IncrementStepper::awakeFromNib()
{
    NSStepper::awakeFromNib();
    stepperSetup();
}

void IncrementStepper::stepperSetup()
{
    setTarget(this);
    setAction("performIncrement:");
    setMinValue(0);
    setDoubleValue(0);
    setIncrement(incrementValue());
    // Minimum and maximum lie one increment apart: with 0.1, a click up from 0 lands on 0.1, the
    // maximum, and a click down lands on 0. A later setIncrementValue changes the amount applied
    // to the control but not this range, and the direction still reads correctly.
    setMaxValue(incrementValue());
    // The direction of a click is read from the stepper's own value sitting at one end; a
    // wrapping stepper would turn a second click up into a click down.
    setValueWraps(false);
}

void IncrementStepper::performIncrement(NSObject*)
{
    // The control is held weakly, so once it is gone, or if none was set, a click changes nothing
    // and fires no action.
    NSControl* target = m_control.get();
    if (!target)
        return;
    // Rounding comes before the step, not after it: 1.234 with 2 places becomes 1.23, and a step
    // of 0.1 up gives 1.33. A step finer than the places therefore keeps its extra decimals in the
    // result.
    double value = OrbelFoundation::round(target->doubleValue(), static_cast<Int>(m_places));
    if (doubleValue() == maxValue())
        value += m_incrementValue;
    else
        value -= m_incrementValue;
    // Either limit may be absent, and another kind of formatter sets none. With a maximum of 10,
    // 9.95 plus 0.1 is cut back to 10. The minimum is applied last, so it wins if the two
    // contradict each other.
    if (const auto* formatter = dynamic_cast<const NSNumberFormatter*>(target->formatter().get())) {
        if (formatter->maximum)
            value = std::min(*formatter->maximum, value);
        if (formatter->minimum)
            value = std::max(value, *formatter->minimum);
    }
    // Written before the action fires, so that the action's receiver finds the new number in the
    // control.
    setDoubleBindingValue(*target, value);
    ::performAction(*target);
}

NSObjectValue IncrementStepper::valueForKey(const std::string& key) const
{
    if (const auto value = stepperProperties().value(*this, key))
        return *value;
    return NSStepper::valueForKey(key);
}

bool IncrementStepper::setValueForKey(const NSObjectValue& value, const std::string& key)
{
    // A result, even false for a refused value, means that the key belongs to this class; only a
    // key the table does not know goes on to the platform's stepper.
    if (const auto taken = stepperProperties().setValue(*this, value, key))
        return *taken;
    return NSStepper::setValueForKey(value, key);
}
