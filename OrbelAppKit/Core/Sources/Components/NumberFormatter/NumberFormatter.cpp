/*
 * Answers an empty text with a stored number before the platform's parser sees it, and passes
 * other input through. The switch and the number can also be read and set by key, through a table
 * consulted before the platform's own keys.
 */
#include "OrbelAppKit/Core/Sources/Components/NumberFormatter/NumberFormatter.h"

#include "OrbelFoundation/Core/Sources/KVO/KeyValuePropertyTable.h"

namespace {

using FormatterProperties = KeyValuePropertyTable<NumberFormatter>;

const FormatterProperties& formatterProperties()
{
    // One table, built on first use, serves all formatters, since its accessors take the formatter
    // as an argument.
    static const FormatterProperties properties = {
        {"useDefaultValue", [](const NumberFormatter& f) { return NSObjectValue(f.useDefaultValue()); },
         FormatterProperties::number(
             [](NumberFormatter& f, const NSNumber& n) { f.setUseDefaultValue(n.boolValue()); })},
        {"defaultValue", [](const NumberFormatter& f) { return NSObjectValue(f.defaultValue()); },
         FormatterProperties::number(
             [](NumberFormatter& f, const NSNumber& n) { f.setDefaultValue(n.doubleValue()); })},
    };
    return properties;
}

} // namespace

std::optional<NSObjectValue> NumberFormatter::getObjectValue(const std::string& text, std::string* error) const
{
    // Returns without touching the error text. With the switch off, an empty text is parsed like
    // any other.
    if (m_useDefaultValue && text.empty())
        return NSObjectValue(m_defaultValue);
    return NSNumberFormatter::getObjectValue(text, error);
}

NSObjectValue NumberFormatter::valueForKey(const std::string& key) const
{
    if (const auto value = formatterProperties().value(*this, key))
        return *value;
    return NSNumberFormatter::valueForKey(key);
}

bool NumberFormatter::setValueForKey(const NSObjectValue& value, const std::string& key)
{
    // A value refused by the table ends here with false; it is not offered to the platform's
    // formatter under the same key.
    if (const auto taken = formatterProperties().setValue(*this, value, key))
        return *taken;
    return NSNumberFormatter::setValueForKey(value, key);
}
