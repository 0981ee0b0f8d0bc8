#pragma once

#include "OrbelFoundation/Core/Sources/Text/CodableIntEnum.h"
#include "OrbelFoundation/Core/Sources/Text/CodableStringEnum.h"
#include "OrbelFoundation/Core/Sources/Text/CodableStruct.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/Foundation/NSCoder.h"

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

// Typed writes and reads of the keyed coder. Every read answers none (0 for a CGFloat) when the
// key is absent or holds another kind.

// Written as a double.
void encodeCGFloat(NSCoder& coder, CGFloat value, const std::string& key);
// 0 when absent.
CGFloat decodeCGFloatForKey(NSCoder& coder, const std::string& key);

// Written as a string object.
void encodeString(NSCoder& coder, const std::string& value, const std::string& key);
std::optional<std::string> decodeStringForKey(NSCoder& coder, const std::string& key);

// The keyed archive of an object (of a registered class) or of any archivable value; empty
// data when it cannot be archived.
NSData keyedArchive(const NSObjectValue& root);

// The root of a keyed archive when it is a T: for a class, the object (nullptr otherwise); for
// a registered value type, the value (none otherwise). Bad data answers nothing.
template <class T>
auto keyedUnarchive(const NSData& data)
{
    if constexpr (std::is_base_of_v<NSObject, T>) {
        return NSKeyedUnarchiver::unarchivedObjectOfClass<T>(data);
    } else {
        const auto root = NSKeyedUnarchiver::unarchiveObjectWithData(data);
        const T* value = root ? root->template boxedValue<T>() : nullptr;
        return value ? std::optional<T>(*value) : std::optional<T>();
    }
}

// An archivable object under a key, and back when it is a T.
template <class T>
void encodeCodingObject(NSCoder& coder, const std::shared_ptr<T>& object, const std::string& key)
{
    coder.encodeObject(NSObjectValue(object), key);
}
template <class T>
std::shared_ptr<T> decodeCodingObjectForKey(NSCoder& coder, const std::string& key)
{
    return coder.decodeObjectOfClass<T>(key);
}

// A CodableStruct: its coding-state object under the key. (The names read Stuct, as everywhere.)
template <CodableStruct T>
void encodeCodableStuct(NSCoder& coder, const T& value, const std::string& key)
{
    coder.encodeObject(NSObjectValue(std::shared_ptr<typename T::CodingState>(value.codingState())), key);
}
// T made from the coding-state object under the key; none when absent or of another class.
template <CodableStruct T>
std::optional<T> decodeCodableStuctForKey(NSCoder& coder, const std::string& key)
{
    const auto state = coder.decodeObjectOfClass<typename T::CodingState>(key);
    return state ? std::optional<T>(T(*state)) : std::nullopt;
}

// A CodableIntEnum: its raw value as an integer.
template <CodableIntEnum E>
void encodeCodableIntEnum(NSCoder& coder, E value, const std::string& key)
{
    coder.encodeInteger(static_cast<NSInteger>(rawValue(value)), key);
}
// The member of the integer under the key. The coder reads an absent integer as 0, so an
// absent key gives the member whose raw value is 0; none only for a raw value no member has.
template <CodableIntEnum E>
std::optional<E> decodeCodableIntEnumForKey(NSCoder& coder, const std::string& key)
{
    return enumWithRawValue<E>(coder.decodeIntegerForKey(key));
}

// A CodableStringEnum: its raw value as a string object.
template <CodableStringEnum E>
void encodeCodableStringEnum(NSCoder& coder, E value, const std::string& key)
{
    coder.encodeObject(NSObjectValue(std::string(rawValue(value))), key);
}
// The member of the string under the key; none when absent, not a string, or naming no member.
template <CodableStringEnum E>
std::optional<E> decodeCodableStringForKey(NSCoder& coder, const std::string& key)
{
    const auto raw = decodeStringForKey(coder, key);
    return raw ? enumWithRawValue<E>(*raw) : std::nullopt;
}
