/*
 * Gives controls typed value accessors, setters that combine a value with the enabled flag, writes
 * that follow a value binding, and small target and action helpers. The typed binding setters
 * funnel into setObjectBindingValue, which decides whether the model or the control receives the
 * value.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSControl+Extension.h"

double float64Value(const NSControl& control)
{
    return control.doubleValue();
}

void setFloat64Value(NSControl& control, double value)
{
    control.setDoubleValue(value);
}

CGFloat CGFloatValue(const NSControl& control)
{
    return control.doubleValue();
}

void setCGFloatValue(NSControl& control, CGFloat value)
{
    control.setDoubleValue(value);
}

namespace {

// Every enable and disable member: the value first, then the enabled flag.
template <class SetValue>
void setValueThenEnabled(NSControl& control, bool enabled, SetValue setValue)
{
    // The setter is passed as a callable because the value types differ. It runs before this
    // function returns, so the callers' lambdas can capture by reference.
    setValue();
    control.setEnabled(enabled);
}

} // namespace

void enableWithString(NSControl& control, const std::string& value)
{
    setValueThenEnabled(control, true, [&] { control.setStringValue(value); });
}

void enableWithFloat(NSControl& control, float value)
{
    setValueThenEnabled(control, true, [&] { control.setFloatValue(value); });
}

void enableWithDouble(NSControl& control, double value)
{
    setValueThenEnabled(control, true, [&] { control.setDoubleValue(value); });
}

void enableWithCGFloat(NSControl& control, CGFloat value)
{
    setValueThenEnabled(control, true, [&] { setCGFloatValue(control, value); });
}

void disableWithString(NSControl& control, const std::string& value)
{
    setValueThenEnabled(control, false, [&] { control.setStringValue(value); });
}

void disableWithFloat(NSControl& control, float value)
{
    setValueThenEnabled(control, false, [&] { control.setFloatValue(value); });
}

void disableWithDouble(NSControl& control, double value)
{
    setValueThenEnabled(control, false, [&] { control.setDoubleValue(value); });
}

void disableWithCGFloat(NSControl& control, CGFloat value)
{
    setValueThenEnabled(control, false, [&] { setCGFloatValue(control, value); });
}

void setObjectBindingValue(NSControl& control, const NSObjectValue& value, const std::string& key)
{
    // An unbound control takes the value itself under the given key. A bound one is bypassed: the
    // value goes to the observed object and the key is unused. With a binding to a model's
    // "title", setStringBindingValue writes "title" there; without one it writes the control's
    // "stringValue".
    const auto info = control.infoForBinding(NSValueBinding);
    if (!info) {
        control.setValueForKey(value, key);
        return;
    }
    // A binding that lacks an object or a key path has nowhere to write, and the value is dropped
    // without falling back to the control.
    if (!info->observedObject || info->observedKeyPath.empty())
        return;
    info->observedObject->setValueForKey(value, info->observedKeyPath);
}

void setNumberBindingValue(NSControl& control, const NSNumber& value)
{
    // Doubles and floats both arrive here as numbers, so an unbound control gets them under the
    // one key "doubleValue".
    setObjectBindingValue(control, NSObjectValue(value), "doubleValue");
}

void setStringBindingValue(NSControl& control, const std::string& value)
{
    setObjectBindingValue(control, NSObjectValue(value), "stringValue");
}

void setDoubleBindingValue(NSControl& control, double value)
{
    setNumberBindingValue(control, NSNumber(value));
}

void setFloatBindingValue(NSControl& control, float value)
{
    setNumberBindingValue(control, NSNumber(value));
}

void setTarget(NSControl& control, NSObject* target, const std::string& action)
{
    control.setTarget(target);
    control.setAction(action);
}

NSEventMask sendActionOnMask(NSControl& control, NSEventMask mask)
{
    return control.sendActionOn(mask);
}

void performAction(NSControl& control)
{
    // Uses the action and target stored at the time of the call, so setTarget has to come before
    // it.
    control.sendAction(control.action(), control.target());
}
