/*
 * Reads and writes one key of a shared defaults store. The date and number getters fetch the
 * general value and narrow it, while the string, array, dictionary and data getters leave the
 * conversion to the store. Assignments are sorted by type towards the store's setters, with
 * wrapped values unpacked on the way, so that a number goes through the setter of its own kind.
 * The arithmetic operators read the current value, add, and write the result back.
 */
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Proxy.h"

NSUserDefaultsProxy::NSUserDefaultsProxy(std::shared_ptr<NSUserDefaults> defaults, std::string key)
    : m_defaults(std::move(defaults)), m_key(std::move(key))
{
}

std::optional<NSObjectValue> NSUserDefaultsProxy::object() const
{
    return m_defaults->objectForKey(m_key);
}

std::optional<std::string> NSUserDefaultsProxy::string() const
{
    return m_defaults->stringForKey(m_key);
}

std::optional<NSArray> NSUserDefaultsProxy::array() const
{
    return m_defaults->arrayForKey(m_key);
}

std::optional<NSDictionary> NSUserDefaultsProxy::dictionary() const
{
    return m_defaults->dictionaryForKey(m_key);
}

std::optional<NSData> NSUserDefaultsProxy::data() const
{
    return m_defaults->dataForKey(m_key);
}

std::optional<NSDate> NSUserDefaultsProxy::date() const
{
    // The named local keeps the value alive while the pointer obtained from it is in use; the date
    // is copied out on return.
    const auto value = object();
    if (const auto* date = value ? value->date() : nullptr)
        return *date;
    return std::nullopt;
}

std::optional<NSNumber> NSUserDefaultsProxy::number() const
{
    const auto value = object();
    if (const auto* number = value ? value->number() : nullptr)
        return *number;
    return std::nullopt;
}

std::optional<NSInteger> NSUserDefaultsProxy::intValue() const
{
    const auto value = number();
    return value ? std::optional(value->integerValue()) : std::nullopt;
}

std::optional<double> NSUserDefaultsProxy::doubleValue() const
{
    const auto value = number();
    return value ? std::optional(value->doubleValue()) : std::nullopt;
}

std::optional<CGFloat> NSUserDefaultsProxy::cgfloatValue() const
{
    const auto value = number();
    return value ? std::optional(static_cast<CGFloat>(value->doubleValue())) : std::nullopt;
}

std::optional<bool> NSUserDefaultsProxy::boolValue() const
{
    const auto value = number();
    return value ? std::optional(value->boolValue()) : std::nullopt;
}

NSUserDefaultsProxy& NSUserDefaultsProxy::operator=(std::nullopt_t)
{
    m_defaults->removeObjectForKey(m_key);
    return *this;
}

NSUserDefaultsProxy& NSUserDefaultsProxy::operator=(std::nullptr_t)
{
    // The right side is a nullopt_t, so this reaches the removing overload above and does not call
    // itself.
    return *this = std::nullopt;
}

NSUserDefaultsProxy& NSUserDefaultsProxy::operator=(bool value)
{
    m_defaults->setBool(value, m_key);
    return *this;
}

NSUserDefaultsProxy& NSUserDefaultsProxy::operator=(const char* value)
{
    // A null pointer removes the key, as nullptr does. Without this overload a string literal
    // would pick the bool one, because pointer to bool is a standard conversion and beats the
    // conversion to a string class.
    if (!value)
        return *this = std::nullopt;
    m_defaults->setObject(NSObjectValue(value), m_key);
    return *this;
}

NSUserDefaultsProxy& NSUserDefaultsProxy::operator=(std::string_view value)
{
    m_defaults->setObject(NSObjectValue(value), m_key);
    return *this;
}

NSUserDefaultsProxy& NSUserDefaultsProxy::operator=(const std::string& value)
{
    m_defaults->setObject(NSObjectValue(value), m_key);
    return *this;
}

NSUserDefaultsProxy& NSUserDefaultsProxy::operator=(const NSNumber& value)
{
    // A number object keeps its own kind.
    switch (value.kind()) {
    // The assignments in these cases start again with a plain bool, integer or double and so reach
    // the matching setter: a real 2.0 is stored as a real, not as the integer 2.
    case NSNumber::Kind::Boolean: return *this = value.boolValue();
    case NSNumber::Kind::Integer: return *this = value.integerValue();
    case NSNumber::Kind::Real: return *this = value.doubleValue();
    }
    return *this;
}

NSUserDefaultsProxy& NSUserDefaultsProxy::operator=(const NSObjectValue& value)
{
    // Numbers are unwrapped first so that they take the route by kind above; other values go to
    // the store as they are.
    if (const auto* number = value.number())
        return *this = *number;
    m_defaults->setObject(value, m_key); // ignores what settings cannot keep
    return *this;
}

void NSUserDefaultsProxy::operator++()
{
    addSaturating(1);
}

void NSUserDefaultsProxy::addSaturating(NSInteger n)
{
    // A stored real enters by its integer value: 2.7 with n = 1 stores the integer 3.
    const NSInteger current = intValue().value_or(0);
    NSInteger sum = 0;
    // The builtin detects the overflow without running into undefined signed arithmetic. A sum can
    // overflow only in the direction of n's sign, so the maximum plus 1 stays the maximum and the
    // minimum plus -1 stays the minimum.
    if (__builtin_add_overflow(current, n, &sum))
        sum = n > 0 ? std::numeric_limits<NSInteger>::max() : std::numeric_limits<NSInteger>::min();
    m_defaults->setInteger(sum, m_key);
}

void NSUserDefaultsProxy::operator+=(double x)
{
    // The result is a real even when the key held an integer: 2 plus 0.5 stores 2.5, and a later
    // ++ turns that into the integer 3.
    m_defaults->setDouble(doubleValue().value_or(0.0) + x, m_key);
}
