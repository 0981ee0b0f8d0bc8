#pragma once

#include "Platform/AppKit/NSEventMask.h"
#include "Platform/AppKit/NSFormatter.h"
#include "Platform/AppKit/NSUserInterfaceValidations.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/Foundation/NSObjectValue.h"

#include <memory>
#include <optional>
#include <string>

// The binding of a control's value, and the option that names a value transformer for it.
inline constexpr const char* NSValueBinding = "value";
inline constexpr const char* NSValueTransformerNameBindingOption = "NSValueTransformerName";

// What infoForBinding answers: the object and key path a binding observes, and its options.
struct NSBindingInfo {
    NSObject* observedObject = nullptr;
    std::string observedKeyPath;
    NSDictionary options;
};

// The base of controls: a view with a value, a target and an action.
//
// Values: the control holds one object value; the typed accessors read it as the platform
// does. A text reads as a number from its start: "3.7" is 3 as an integer and 3.7 as a double,
// " 12px" is 12, "abc" is 0; a number reads as itself (cut toward zero as an integer) and shows
// its shortest text. With a formatter, the text shown is the formatter's.
//
// Actions: sendAction hands the action to NSApplication::sendAction, which validates the
// control with the target and finds one along the responder chain when the target is none.
// sendActionOn chooses the mouse events that send it (a left release by default).
//
// Bindings: bind("value", object, keyPath) keeps the control showing the object's key (key-
// value observed, through the named value transformer if any); what the user changes is
// written back into the object by key (setValueForKey), reverse-transformed.
class NSControl : public NSView, public NSValidatedUserInterfaceItem {
public:
    explicit NSControl(QWidget* parent = nullptr);
    explicit NSControl(CGRect frame);
    ~NSControl() override;

    std::string className() const override { return "NSControl"; }

    // --- Target and action
    NSObject* target() const { return m_target.get(); }
    void setTarget(NSObject* target) { m_target.reset(target); }
    std::string action() const override { return m_action; }
    void setAction(const std::string& action) { m_action = action; }
    NSInteger tag() const override { return m_tag; }
    void setTag(NSInteger tag) { m_tag = tag; }
    bool isContinuous() const { return m_continuous; }
    void setContinuous(bool continuous) { m_continuous = continuous; }
    // Answers the previous mask.
    NSEventMask sendActionOn(NSEventMask mask);
    NSEventMask actionMask() const { return m_actionMask; }
    // Answers whether the action was performed; an empty action sends nothing.
    virtual bool sendAction(const std::string& action, NSObject* target);

    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);

    // --- Value
    virtual NSObjectValue objectValue() const { return m_objectValue; }
    virtual void setObjectValue(const NSObjectValue& value);
    std::string stringValue() const;
    // With a formatter, the text is read through it, as typed text is: a number field given "12"
    // holds the number 12. Text the formatter refuses is kept as it is.
    void setStringValue(const std::string& value);
    NSInteger integerValue() const;
    void setIntegerValue(NSInteger value) { setObjectValue(NSObjectValue(value)); }
    int intValue() const;
    void setIntValue(int value) { setIntegerValue(value); }
    double doubleValue() const;
    void setDoubleValue(double value) { setObjectValue(NSObjectValue(value)); }
    float floatValue() const { return static_cast<float>(doubleValue()); }
    void setFloatValue(float value) { setObjectValue(NSObjectValue(double(value))); }

    const std::shared_ptr<NSFormatter>& formatter() const { return m_formatter; }
    void setFormatter(std::shared_ptr<NSFormatter> formatter);

    // Key-value coding of the value keys: "objectValue", "stringValue", "integerValue",
    // "intValue", "doubleValue", "floatValue", and "enabled".
    NSObjectValue valueForKey(const std::string& key) const override;
    bool setValueForKey(const NSObjectValue& value, const std::string& key) override;

    // --- Bindings (the value binding only)
    void bind(const std::string& binding, NSObject* object, const std::string& keyPath,
              const NSDictionary& options = {});
    void unbind(const std::string& binding);
    std::optional<NSBindingInfo> infoForBinding(const std::string& binding) const;
    void observeValueForKeyPath(const std::string& keyPath, NSObject* object, const NSDictionary& change,
                                void* context) override;

    // Reads the text of a number as the platform does (see above).
    static NSInteger integerFromText(std::string_view text);
    static double doubleFromText(std::string_view text);

protected:
    // The user changed the value: it goes through the value binding, then the action is sent.
    void userDidChangeValue(bool sendsAction = true);
    // Whether a mouse event of this type sends the action.
    bool sendsActionOnEvent(NSEventType type) const;
    // The value changed (by code, binding or user): subclasses show it.
    virtual void objectValueDidChange() { setNeedsDisplay(true); }
    virtual void enabledDidChange() { setNeedsDisplay(true); }

private:
    void refreshFromBinding();

    NSObjectValue m_objectValue;
    NSWeak<NSObject> m_target;
    std::string m_action;
    NSInteger m_tag = 0;
    bool m_continuous = false;
    bool m_enabled = true;
    NSEventMask m_actionMask = NSEventMaskLeftMouseUp;
    std::shared_ptr<NSFormatter> m_formatter;

    struct Binding {
        NSWeak<NSObject> object;
        std::string keyPath;
        NSDictionary options;
    };
    std::optional<Binding> m_valueBinding;
};
