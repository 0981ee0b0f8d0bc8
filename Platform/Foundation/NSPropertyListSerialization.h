#pragma once

#include "Platform/Foundation/NSData.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSObjectValue.h"
#include "Platform/Foundation/NSURL.h"

#include <cstddef>
#include <optional>
#include <string_view>

// Property lists in the platform's XML format. Reading and writing speak one language: every
// list that is read is written back, and every list that is written is read back, to the same
// value (dates to the second, as the format keeps them). What is outside it (a string that is
// not text, nesting too deep, a date that is no moment) is refused by both.
class NSPropertyListSerialization {
public:
    // Nesting of arrays and dictionaries: the list at the root is at depth 0, and an array or a
    // dictionary is read and written only at a depth below this one (128 nested arrays, no more).
    static constexpr int maximumDepth = 128;

    // The value of an XML property list; none (with an error) when the data is not one: not
    // XML, malformed, a binary list, nested deeper than maximumDepth, or empty; and when a
    // value cannot be read exactly as written (a string that isValidString refuses, raw or
    // through a character reference, an integer beyond 64 bits, "12abc", an impossible date,
    // invalid base64, one key twice), never another value.
    static std::optional<NSObjectValue> propertyListWithData(const NSData& data, NSError* error = nullptr);
    // The same, refusing a list of more than `maximumValueCount` values (every array,
    // dictionary and leaf counts one): what a file that is not to be trusted can make us hold
    // is then bounded by its size, not by how many tiny elements it packs.
    static std::optional<NSObjectValue> propertyListWithData(const NSData& data, NSError* error,
                                                             std::size_t maximumValueCount);

    // Reads a list that the program keeps for itself (settings, the windows of the last run) but
    // that someone may have edited: a value that is well-formed XML yet outside the language
    // does not make the whole list unreadable. A string that is not text (bytes that are not
    // UTF-8, a NUL, a control character, a surrogate, U+FFFE or U+FFFF, raw or as a character
    // reference) comes back as data holding its bytes; any other such value (an integer beyond
    // 64 bits, an impossible date, invalid base64, an unknown entity, a key that is not text or
    // is given twice) is left out of its array or dictionary, with its key. `alteredValueCount`
    // tells how many values were so turned into data or left out: 0 when the list was read
    // exactly. Broken XML, nesting deeper than maximumDepth, more than `maximumValueCount`
    // values or a root that cannot be read still make the whole list unreadable.
    static std::optional<NSObjectValue> propertyListSalvagedFromData(const NSData& data, std::size_t maximumValueCount,
                                                                     std::size_t& alteredValueCount,
                                                                     NSError* error = nullptr);

    // The codes of the writing errors (domain "NSCocoaErrorDomain"): a value outside what the
    // format carries (the platform's code), and one that holds a kind property lists do not
    // have at all, a null or an object (a code of ours).
    static constexpr long writeInvalidError = 3852;
    static constexpr long writeKindError = 3853;

    // The XML text of a value; none (with an error that says why) when the value holds anything
    // but property-list kinds (null, objects), a string (or key) that isValidString refuses, a
    // date that is not finite, or nesting deeper than maximumDepth: what is written is always
    // well-formed XML that propertyListWithData reads back. Dates are kept to the second, as the
    // XML format has them, within its four-digit years.
    static std::optional<NSData> dataWithPropertyList(const NSObjectValue& value, NSError* error = nullptr);

    // Whether the XML format carries a string as it is: well-formed UTF-8 of characters that
    // XML text may hold (no NUL, no control character but tab, line feed and carriage return, no
    // surrogate, no U+FFFE or U+FFFF). Bytes that are not text (a file name on Linux may be any
    // bytes) go in data instead.
    static bool isValidString(std::string_view text);
    // Whether dataWithPropertyList writes the value, placed `depth` levels inside a list (a
    // value of the dictionary at the root of a settings file is at depth 1); when it does not,
    // `error` says why.
    static bool isValidPropertyList(const NSObjectValue& value, int depth = 0, NSError* error = nullptr);

    // The bytes that dataWithPropertyList spends on one entry of a dictionary (the key and the
    // value, indented), the value being `depth` levels inside the list (1 for an entry of the
    // dictionary at the root); none (with the error) when it would not write them.
    // Together with writtenLengthOfDictionary, a store can keep the size of its file up to date
    // entry by entry, without writing the file.
    static std::optional<std::size_t> writtenLengthOfEntry(std::string_view key, const NSObjectValue& value, int depth,
                                                           NSError* error = nullptr);
    // The length of dataWithPropertyList of a dictionary at the root whose entries take
    // `entriesLength` bytes together (writtenLengthOfEntry at depth 1).
    static std::size_t writtenLengthOfDictionary(std::size_t entriesLength);
};

// The dictionary at a file or resource URL (the platform's NSDictionary contentsOfURL): none
// when nothing can be read there or the root is not a dictionary.
std::optional<NSDictionary> NSDictionaryWithContentsOfURL(const NSURL& url);
