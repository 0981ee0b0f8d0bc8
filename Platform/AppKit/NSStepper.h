#pragma once

#include "Platform/AppKit/NSControl.h"

// Up and down arrows that step a value between minValue and maxValue by increment: a press on
// the upper half steps up, on the lower half down; past an end the value wraps around to the
// other end when valueWraps, and stays at the end otherwise. Each step sends the action.
class NSStepper : public NSControl {
public:
    explicit NSStepper(QWidget* parent = nullptr);
    explicit NSStepper(CGRect frame);
    ~NSStepper() override;

    std::string className() const override { return "NSStepper"; }

    double minValue() const { return m_minValue; }
    void setMinValue(double value);
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double value);
    double increment() const { return m_increment; }
    void setIncrement(double increment) { m_increment = increment; }
    bool valueWraps() const { return m_valueWraps; }
    void setValueWraps(bool wraps) { m_valueWraps = wraps; }
    bool autorepeat() const { return m_autorepeat; }
    void setAutorepeat(bool autorepeat) { m_autorepeat = autorepeat; }

    // Clamped to minValue...maxValue.
    void setObjectValue(const NSObjectValue& value) override;

    // One click on an arrow.
    void stepUp() { step(+1); }
    void stepDown() { step(-1); }

    void mouseDown(const NSEvent& event) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void enabledDidChange() override;

private:
    void setUp();
    void step(int direction);

    double m_minValue = 0;
    double m_maxValue = 59;
    double m_increment = 1;
    bool m_valueWraps = true;
    bool m_autorepeat = true;
    QWidget* m_arrows = nullptr;
};
