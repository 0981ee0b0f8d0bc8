#pragma once

#include "Platform/AppKit/NSControl.h"
#include "Platform/AppKit/NSStepper.h"

#include <cstdint>

// A stepper that changes the number another control shows: each click rounds that number to
// `places` decimals, adds or subtracts `incrementValue`, keeps it within the control's number
// formatter's limits, writes it where the control's value is bound, and fires the control's
// action. The stepper's own value only records the direction of the last click, so it never
// wraps: a second click up must still read as up.
class IncrementStepper : public NSStepper {
public:
    // From an interface file: set up in awakeFromNib, once the form has set the properties.
    explicit IncrementStepper(QWidget* parent = nullptr);
    // From code: set up at once.
    explicit IncrementStepper(CGRect frame);

    std::string className() const override { return "IncrementStepper"; }

    void awakeFromNib() override;

    NSControl* control() const { return m_control.get(); }
    void setControl(NSControl* control) { m_control.reset(control); }
    std::int64_t places() const { return m_places; }
    void setPlaces(std::int64_t places) { m_places = places; }
    double incrementValue() const { return m_incrementValue; }
    void setIncrementValue(double value) { m_incrementValue = value; }

    // The stepper's action.
    void performIncrement(NSObject* sender);

    NSObjectValue valueForKey(const std::string& key) const override;
    bool setValueForKey(const NSObjectValue& value, const std::string& key) override;

private:
    void stepperSetup();

    NSWeak<NSControl> m_control;
    std::int64_t m_places = 2;
    double m_incrementValue = 0.1;
};
