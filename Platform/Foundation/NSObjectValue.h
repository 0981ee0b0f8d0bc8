#pragma once

#include "Platform/Foundation/NSDate.h"
#include "Platform/Foundation/NSNumber.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

// NSObject.h declares NSArray and NSDictionary (its observation records are dictionaries).
#include "Platform/Foundation/NSObject.h"

using NSData = std::vector<std::uint8_t>;

// The platform's null object: a placeholder that stands where a collection needs "nothing".
struct NSNull {
    friend bool operator==(NSNull, NSNull) { return true; }
};

// One Foundation object held by value: null, a number (boolean, integer or real), a string,
// data, a date, an array, a dictionary, or an object of a class of ours (NSObject). The first
// eight are the property-list kinds that settings and bundles store; objects travel in
// notifications, change records and archives. Copies are cheap: arrays and dictionaries are
// shared and never changed in place.
class NSObjectValue {
public:
    enum class Type { Null, Number, String, Data, Date, Array, Dictionary, Object };

    NSObjectValue() = default; // null
    NSObjectValue(NSNull) {}
    NSObjectValue(const NSNumber& number) : m_storage(number) {}
    NSObjectValue(bool value) : m_storage(NSNumber(value)) {}
    template <class T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>) NSObjectValue(T value)
        : m_storage(NSNumber(value))
    {
    }
    NSObjectValue(std::string text) : m_storage(std::move(text)) {}
    NSObjectValue(std::string_view text) : m_storage(std::string(text)) {}
    NSObjectValue(const char* text) : m_storage(std::string(text ? text : "")) {}
    NSObjectValue(NSData data) : m_storage(std::move(data)) {}
    NSObjectValue(const NSDate& date) : m_storage(date) {}
    NSObjectValue(NSArray array);
    NSObjectValue(NSDictionary dictionary);
    // A null pointer gives the null value.
    NSObjectValue(std::shared_ptr<NSObject> object);
    template <class T>
    requires std::is_base_of_v<NSObject, T> NSObjectValue(std::shared_ptr<T> object)
        : NSObjectValue(std::shared_ptr<NSObject>(std::move(object)))
    {
    }

    // A value of any copyable type, wrapped in an object (the platform's NSValue); it compares
    // with == when the type has it, by identity otherwise. Read back with boxedValue<T>().
    template <class T>
    static NSObjectValue box(T value);

    Type type() const { return static_cast<Type>(m_storage.index()); }
    bool isNull() const { return type() == Type::Null; }

    // Each answers the held value when it is of that kind, nullptr otherwise.
    const NSNumber* number() const { return std::get_if<NSNumber>(&m_storage); }
    const std::string* string() const { return std::get_if<std::string>(&m_storage); }
    const NSData* data() const { return std::get_if<NSData>(&m_storage); }
    const NSDate* date() const { return std::get_if<NSDate>(&m_storage); }
    const NSArray* array() const;
    const NSDictionary* dictionary() const;
    const std::shared_ptr<NSObject>* object() const { return std::get_if<std::shared_ptr<NSObject>>(&m_storage); }

    // The held object when it is of class T (or derives from it).
    template <class T>
    std::shared_ptr<T> objectOfClass() const
    {
        const auto* held = object();
        return held ? std::dynamic_pointer_cast<T>(*held) : nullptr;
    }
    template <class T>
    const T* boxedValue() const;

    // True for the property-list kinds all the way down (no null, no object).
    bool isPropertyList() const;

    // The platform's text form: strings as they are, numbers plainly, dates as
    // "2001-01-01 00:00:00 +0000", data as <0a1b>, collections in the old property-list style.
    std::string description() const;

    // Numbers by value, collections element by element, objects with isEqual.
    bool isEqual(const NSObjectValue& other) const;
    friend bool operator==(const NSObjectValue& a, const NSObjectValue& b) { return a.isEqual(b); }

private:
    void describe(std::string& out, int indent, bool nested) const;

    std::variant<NSNull, NSNumber, std::string, NSData, NSDate, std::shared_ptr<const NSArray>,
                 std::shared_ptr<const NSDictionary>, std::shared_ptr<NSObject>>
        m_storage;
};

// The description, for logs and test reports.
std::ostream& operator<<(std::ostream& stream, const NSObjectValue& value);
std::ostream& operator<<(std::ostream& stream, const NSNumber& number);

// The text of a dictionary or array as NSObjectValue::description gives it.
std::string NSDictionaryDescription(const NSDictionary& dictionary);
std::string NSArrayDescription(const NSArray& array);

#include "Platform/Foundation/NSBoxedValue.h"

template <class T>
NSObjectValue NSObjectValue::box(T value)
{
    return NSObjectValue(std::shared_ptr<NSObject>(std::make_shared<NSBoxedValue<T>>(std::move(value))));
}

template <class T>
const T* NSObjectValue::boxedValue() const
{
    const auto boxed = objectOfClass<NSBoxedValue<T>>();
    return boxed ? &boxed->value() : nullptr;
}
