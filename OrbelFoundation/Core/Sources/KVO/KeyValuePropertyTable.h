#pragma once

#include "Platform/Foundation/NSNumber.h"
#include "Platform/Foundation/NSObjectValue.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <unordered_map>

// The properties a class answers by name in valueForKey and setValueForKey: one entry a key, with
// how it is read and, unless it is read only, how it is written. Each class keeps one static table
// and hands a key the table does not hold to its superclass; so does a write to a read-only key,
// for the superclass to answer as it would any key it does not know.
template <class Owner>
class KeyValuePropertyTable {
public:
    using Getter = std::function<NSObjectValue(const Owner&)>;
    // False when the value is not of the property's kind; the property then keeps its value.
    using Setter = std::function<bool(Owner&, const NSObjectValue&)>;

    struct Property {
        std::string_view key;
        Getter get;
        Setter set = nullptr;
    };

    KeyValuePropertyTable(std::initializer_list<Property> properties)
    {
        for (const Property& property : properties)
            m_properties.emplace(property.key, property);
    }

    // The property's value; no value for a key the table does not hold.
    std::optional<NSObjectValue> value(const Owner& owner, std::string_view key) const
    {
        const auto found = m_properties.find(key);
        if (found == m_properties.end())
            return std::nullopt;
        return found->second.get(owner);
    }

    // Whether the value was taken; no value for a key the table does not hold or holds read only.
    std::optional<bool> setValue(Owner& owner, const NSObjectValue& value, std::string_view key) const
    {
        const auto found = m_properties.find(key);
        if (found == m_properties.end() || !found->second.set)
            return std::nullopt;
        return found->second.set(owner, value);
    }

    // The writers of the usual kinds: a number (booleans and integers are numbers), or a value of
    // type T boxed in an object. Any other value is refused.
    static Setter number(void (*apply)(Owner&, const NSNumber&))
    {
        return [apply](Owner& owner, const NSObjectValue& value) {
            const NSNumber* number = value.number();
            if (!number)
                return false;
            apply(owner, *number);
            return true;
        };
    }
    template <class T>
    static Setter boxed(void (*apply)(Owner&, const T&))
    {
        return [apply](Owner& owner, const NSObjectValue& value) {
            const T* boxed = value.template boxedValue<T>();
            if (!boxed)
                return false;
            apply(owner, *boxed);
            return true;
        };
    }

private:
    // The keys are the literals the entries are written with, alive for the whole run.
    std::unordered_map<std::string_view, Property> m_properties;
};
