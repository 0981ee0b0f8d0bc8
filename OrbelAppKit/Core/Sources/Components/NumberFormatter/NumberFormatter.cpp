#include "OrbelAppKit/Core/Sources/Components/NumberFormatter/NumberFormatter.h"

std::optional<NSObjectValue> NumberFormatter::getObjectValue(const std::string& text, std::string* error) const
{
    if (m_useDefaultValue && text.empty())
        return NSObjectValue(m_defaultValue);
    return NSNumberFormatter::getObjectValue(text, error);
}

NSObjectValue NumberFormatter::valueForKey(const std::string& key) const
{
    if (key == "useDefaultValue")
        return NSObjectValue(m_useDefaultValue);
    if (key == "defaultValue")
        return NSObjectValue(m_defaultValue);
    return NSNumberFormatter::valueForKey(key);
}

bool NumberFormatter::setValueForKey(const NSObjectValue& value, const std::string& key)
{
    if (key != "useDefaultValue" && key != "defaultValue")
        return NSNumberFormatter::setValueForKey(value, key);
    const NSNumber* number = value.number();
    if (!number)
        return false;
    if (key == "useDefaultValue")
        m_useDefaultValue = number->boolValue();
    else
        m_defaultValue = number->doubleValue();
    return true;
}
