/*
 * Stores one object value per control and converts it on demand to text, integers and doubles, or
 * back from text through a formatter. Every change made here ends in setObjectValue, which stores
 * the value and tells the subclass through objectValueDidChange. A value binding feeds that same
 * setter: bind registers the control as an observer, and each notice makes refreshFromBinding read
 * the model again. User changes run the other way, from userDidChangeValue into the model and then
 * to the action. The binding holds its object weakly, so each use checks that the object is still
 * there.
 */
#include "Platform/AppKit/NSControl.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSValueTransformer.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

std::string_view afterSpaces(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\n\r");
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// The context under which a control observes what its value binding names.
int valueBindingContext;

// A missing option, or one that is not a string, gives nullptr, which the callers take as "leave
// the value as it is".
std::shared_ptr<NSValueTransformer> transformerOf(const NSDictionary& options)
{
    const auto found = options.find(NSValueTransformerNameBindingOption);
    if (found == options.end() || !found->second.string())
        return nullptr;
    return NSValueTransformer::valueTransformerForName(*found->second.string());
}

} // namespace

NSControl::NSControl(QWidget* parent) : NSView(parent) {}

NSControl::NSControl(CGRect frame) : NSView(frame) {}

NSControl::~NSControl()
{
    // The observed object was given this control as a plain pointer, so the registration has to
    // end before the control does.
    unbind(NSValueBinding);
}

NSInteger NSControl::integerFromText(std::string_view text)
{
    text = afterSpaces(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Digits as far as they go, saturating as the platform's scanner does.
    NSInteger value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        const int digit = c - '0';
        // Tests before multiplying, so the sum itself cannot overflow. With a 64-bit NSInteger,
        // 922337203685477580 followed by 7 passes and gives exactly the maximum; followed by 8 it
        // saturates.
        if (value > (std::numeric_limits<NSInteger>::max() - digit) / 10)
            return negative ? std::numeric_limits<NSInteger>::min() : std::numeric_limits<NSInteger>::max();
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

double NSControl::doubleFromText(std::string_view text)
{
    text = afterSpaces(text);
    // from_chars takes a leading minus but not a plus, so "+2.5" would otherwise read as 0.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    // The longest start that reads as a decimal number (the C locale's point); nothing is 0.
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Too large reads as an infinity and too small as zero, as the platform's scanner
        // has it: a negative exponent is the only way to be too small.
        const std::string_view number(text.data(), std::size_t(end - text.data()));
        const auto exponent = number.find_first_of("eE");
        const bool tiny =
            exponent != std::string_view::npos && exponent + 1 < number.size() && number[exponent + 1] == '-';
        if (tiny)
            return 0;
        // "1e999" ends here as an infinity and "-1e999" as a negative one, while "1e-999" has
        // already returned 0.
        return !text.empty() && text.front() == '-' ? -HUGE_VAL : HUGE_VAL;
    }
    // from_chars also accepts "inf" and "nan"; the finite test turns these words into 0, like any
    // other text that is no number.
    return error == std::errc() && std::isfinite(value) ? value : 0;
}

NSEventMask NSControl::sendActionOn(NSEventMask mask)
{
    const NSEventMask previous = m_actionMask;
    m_actionMask = mask;
    return previous;
}

bool NSControl::sendsActionOnEvent(NSEventType type) const
{
    // The mask has one bit per event type: type 2 is tested with 1 << 2, which is 4.
    return (m_actionMask & (NSEventMask(1) << static_cast<unsigned>(type))) != 0;
}

bool NSControl::sendAction(const std::string& action, NSObject* target)
{
    if (action.empty())
        return false;
    NSApplication* application = NSApp();
    return application && application->sendAction(action, target, this);
}

void NSControl::setEnabled(bool enabled)
{
    // isEnabled answers from this flag and not from Qt, whose own answer is also false under a
    // disabled parent.
    m_enabled = enabled;
    QWidget::setEnabled(enabled);
    enabledDidChange();
}

void NSControl::setObjectValue(const NSObjectValue& value)
{
    m_objectValue = value;
    objectValueDidChange();
}

void NSControl::setStringValue(const std::string& value)
{
    if (m_formatter) {
        std::string error;
        if (auto parsed = m_formatter->getObjectValue(value, &error)) {
            // Goes through the virtual setter, so a subclass that restricts its values also
            // restricts what was parsed.
            setObjectValue(*parsed);
            return;
        }
    }
    setObjectValue(NSObjectValue(value));
}

std::string NSControl::stringValue() const
{
    // objectValue answers by value; the local copy keeps alive the string and number that the
    // pointers below refer to.
    const NSObjectValue value = objectValue();
    // A value that is itself a string skips the formatter, so text the formatter refused in
    // setStringValue reads back unchanged.
    if (m_formatter && !value.string())
        return m_formatter->stringForObjectValue(value);
    if (const std::string* text = value.string())
        return *text;
    if (const NSNumber* number = value.number())
        return number->stringValue();
    return value.isNull() ? std::string() : value.description();
}

NSInteger NSControl::integerValue() const
{
    const NSObjectValue value = objectValue();
    // A number is read directly, past the formatter, so a number shown as "1,200" still answers
    // 1200 and not the 1 its text would give.
    if (const NSNumber* number = value.number())
        return number->integerValue();
    return integerFromText(stringValue());
}

int NSControl::intValue() const
{
    const NSInteger value = integerValue();
    // Clamps instead of wrapping: with a 32-bit int, 3000000000 answers 2147483647.
    return int(std::clamp<NSInteger>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double NSControl::doubleValue() const
{
    const NSObjectValue value = objectValue();
    if (const NSNumber* number = value.number())
        return number->doubleValue();
    return doubleFromText(stringValue());
}

void NSControl::setFormatter(std::shared_ptr<NSFormatter> formatter)
{
    m_formatter = std::move(formatter);
    // The stored value stays as it was, and text set earlier is not parsed again; only its display
    // may change.
    objectValueDidChange();
}

NSObjectValue NSControl::valueForKey(const std::string& key) const
{
    if (key == "objectValue")
        return objectValue();
    if (key == "stringValue")
        return stringValue();
    if (key == "integerValue" || key == "intValue")
        return integerValue();
    if (key == "doubleValue" || key == "floatValue")
        return doubleValue();
    if (key == "enabled")
        return isEnabled();
    return NSView::valueForKey(key);
}

bool NSControl::setValueForKey(const NSObjectValue& value, const std::string& key)
{
    const NSNumber* number = value.number();
    const std::string* text = value.string();
    if (key == "objectValue") {
        setObjectValue(value);
    } else if (key == "stringValue" && text) {
        setStringValue(*text);
    } else if ((key == "integerValue" || key == "intValue") && number) {
        setIntegerValue(number->integerValue());
    } else if ((key == "doubleValue" || key == "floatValue") && number) {
        setDoubleValue(number->doubleValue());
    } else if (key == "enabled" && number) {
        setEnabled(number->boolValue());
    } else {
        // A known key with a value of the wrong kind also lands here, for example "enabled" with a
        // string, and the base decides the result.
        return NSView::setValueForKey(value, key);
    }
    return true;
}

void NSControl::bind(const std::string& binding, NSObject* object, const std::string& keyPath,
                     const NSDictionary& options)
{
    // A null object leaves an existing binding in place; unbind is what removes one.
    if (binding != NSValueBinding || !object)
        return;
    unbind(binding);
    m_valueBinding = Binding{NSWeak<NSObject>(object), keyPath, options};
    object->addObserver(this, keyPath, NSKeyValueObservingOptions::New, &valueBindingContext);
    // The observer hears only of later changes, so the value the object already has is fetched
    // here.
    refreshFromBinding();
}

void NSControl::unbind(const std::string& binding)
{
    if (binding != NSValueBinding || !m_valueBinding)
        return;
    // Key path and context must be the ones given to addObserver. If the object has gone, there is
    // nothing to deregister from.
    if (NSObject* object = m_valueBinding->object.get())
        object->removeObserver(this, m_valueBinding->keyPath, &valueBindingContext);
    m_valueBinding.reset();
}

std::optional<NSBindingInfo> NSControl::infoForBinding(const std::string& binding) const
{
    if (binding != NSValueBinding || !m_valueBinding)
        return std::nullopt;
    return NSBindingInfo{m_valueBinding->object.get(), m_valueBinding->keyPath, m_valueBinding->options};
}

void NSControl::observeValueForKeyPath(const std::string& keyPath, NSObject* object, const NSDictionary& change,
                                       void* context)
{
    // The address of valueBindingContext marks the control's own registration; notices under other
    // contexts belong to the base.
    if (context != &valueBindingContext) {
        NSView::observeValueForKeyPath(keyPath, object, change, context);
        return;
    }
    refreshFromBinding();
}

void NSControl::refreshFromBinding()
{
    NSObject* object = m_valueBinding ? m_valueBinding->object.get() : nullptr;
    if (!object)
        return;
    // Reads the object afresh instead of using the change dictionary, so binding and later notices
    // share one path through the transformer. Nothing is written back from here, which keeps a
    // refresh from looping.
    NSObjectValue value = object->valueForKey(m_valueBinding->keyPath);
    if (const auto transformer = transformerOf(m_valueBinding->options))
        value = transformer->transformedValue(value);
    setObjectValue(value);
}

void NSControl::userDidChangeValue(bool sendsAction)
{
    if (m_valueBinding) {
        if (NSObject* object = m_valueBinding->object.get()) {
            NSObjectValue value = objectValue();
            const auto transformer = transformerOf(m_valueBinding->options);
            if (transformer && transformer->allowsReverseTransformation())
                value = transformer->reverseTransformedValue(value);
            // The model is written before the action goes out, so the action's receiver already
            // finds the new value there. If the object announces the change,
            // observeValueForKeyPath refreshes the control from it during this call.
            object->setValueForKey(value, m_valueBinding->keyPath);
        }
    }
    if (sendsAction)
        sendAction(m_action, target());
}
