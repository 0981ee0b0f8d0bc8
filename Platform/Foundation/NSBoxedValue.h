#pragma once

#include "Platform/Foundation/NSObject.h"

#include <concepts>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

// A value of any copyable type wrapped in an object, so that it can travel where objects go
// (notification user info, change records, archives of registered value types). Made and read
// through NSObjectValue::box and NSObjectValue::boxedValue.
template <class T>
class NSBoxedValue final : public NSObject {
public:
    explicit NSBoxedValue(T value) : m_value(std::move(value)) {}

    const T& value() const { return m_value; }

    bool isEqual(const NSObject& other) const override
    {
        if (this == &other)
            return true;
        if constexpr (std::equality_comparable<T>) {
            const auto* boxed = dynamic_cast<const NSBoxedValue<T>*>(&other);
            return boxed && boxed->m_value == m_value;
        } else {
            return false;
        }
    }

    std::size_t hash() const override
    {
        if constexpr (requires(const T& v) {
                          {
                              std::hash<T>{}(v)
                              } -> std::convertible_to<std::size_t>;
                      })
            return std::hash<T>{}(m_value);
        else if constexpr (std::equality_comparable<T>)
            return 0; // equal values must hash alike; nothing better is known of T
        else
            return NSObject::hash();
    }

    std::string description() const override
    {
        if constexpr (requires(std::ostream & stream, const T& v) { stream << v; }) {
            std::ostringstream stream;
            stream << m_value;
            return stream.str();
        } else if constexpr (requires(const T& v) {
                                 {
                                     v.description()
                                     } -> std::convertible_to<std::string>;
                             }) {
            return m_value.description();
        } else {
            return NSObject::description();
        }
    }

private:
    T m_value;
};
