#pragma once

#include "Platform/Foundation/NSData.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSObjectValue.h"
#include "Platform/Foundation/NSURL.h"

#include <cstddef>
#include <optional>
#include <string_view>

// Property lists in the platform's XML format.
class NSPropertyListSerialization {
public:
    // Deepest nesting of arrays and dictionaries that is read.
    static constexpr int maximumDepth = 128;

    // The value of an XML property list; none (with an error) when the data is not one: not
    // XML, malformed, a binary list, nested deeper than maximumDepth, or empty; and when a
    // value cannot be read exactly as written (a NUL in a string, an integer beyond 64 bits,
    // "12abc", an impossible date, invalid base64, one key twice), never another value.
    static std::optional<NSObjectValue> propertyListWithData(const NSData& data, NSError* error = nullptr);
    // The same, refusing a list of more than `maximumValueCount` values (every array,
    // dictionary and leaf counts one): what a file that is not to be trusted can make us hold
    // is then bounded by its size, not by how many tiny elements it packs.
    static std::optional<NSObjectValue> propertyListWithData(const NSData& data, NSError* error,
                                                             std::size_t maximumValueCount);

    // The XML text of a value; none when the value holds anything but property-list kinds
    // (null, objects) or a string (or key) that isValidString refuses: what is written is always
    // well-formed XML. Dates are kept to the second, as the XML format has them, within its
    // four-digit years.
    static std::optional<NSData> dataWithPropertyList(const NSObjectValue& value, NSError* error = nullptr);

    // Whether the XML format carries a string as it is: well-formed UTF-8 of characters that
    // XML text may hold (no NUL, no control character but tab, line feed and carriage return).
    // Bytes that are not text (a file name on Linux may be any bytes) go in data instead.
    static bool isValidString(std::string_view text);
    // Whether dataWithPropertyList writes the value.
    static bool isValidPropertyList(const NSObjectValue& value);
};

// The dictionary at a file or resource URL (the platform's NSDictionary contentsOfURL): none
// when nothing can be read there or the root is not a dictionary.
std::optional<NSDictionary> NSDictionaryWithContentsOfURL(const NSURL& url);
