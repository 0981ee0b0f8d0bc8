#pragma once

#include "Platform/AppKit/NSControl.h"

#include <string>

// The control's doubleValue under the names the library's callers use.
double float64Value(const NSControl& control);
void setFloat64Value(NSControl& control, double value);
CGFloat CGFloatValue(const NSControl& control);
void setCGFloatValue(NSControl& control, CGFloat value);

// Each sets the value first, then the enabled flag.
void enableWithString(NSControl& control, const std::string& value);
void enableWithFloat(NSControl& control, float value);
void enableWithDouble(NSControl& control, double value);
void enableWithCGFloat(NSControl& control, CGFloat value);
void disableWithString(NSControl& control, const std::string& value);
void disableWithFloat(NSControl& control, float value);
void disableWithDouble(NSControl& control, double value);
void disableWithCGFloat(NSControl& control, CGFloat value);

// Writes a value where the control's value binding points: into the bound object under the
// bound key path (the binding then shows it in the control), or, for an unbound control, into
// the control itself under `key`.
void setObjectBindingValue(NSControl& control, const NSObjectValue& value, const std::string& key);
// Under "doubleValue".
void setNumberBindingValue(NSControl& control, const NSNumber& value);
// Under "stringValue".
void setStringBindingValue(NSControl& control, const std::string& value);
void setDoubleBindingValue(NSControl& control, double value);
void setFloatBindingValue(NSControl& control, float value);

void setTarget(NSControl& control, NSObject* target, const std::string& action);
// The platform's sendActionOn: answers the previous mask.
NSEventMask sendActionOnMask(NSControl& control, NSEventMask mask);
// Sends the control's action to its target, from the control.
void performAction(NSControl& control);
