#pragma once

#include "Platform/Foundation/NSCharacterSet.h"
#include "Platform/Foundation/NSObjCRuntime.h"

#include <optional>
#include <string>
#include <string_view>

// Reads numbers, words and runs of characters from a text, left to right.
//
// The scan location is a byte offset into the UTF-8 text, always at the start of a code point.
// Before each scan the characters of charactersToBeSkipped (white space and line breaks unless
// changed) are passed over. A scan that fails leaves the location where it was before the call.
// Literal words match without regard to case unless caseSensitive is set. Decimal numbers use
// "." whatever the locale. Integer scans that overflow saturate at the type's limit and still
// consume every digit; floating-point scans that overflow answer an infinity.
// A null out-pointer scans without storing.
class NSScanner {
public:
    explicit NSScanner(std::string string);
    static NSScanner scannerWithString(std::string string) { return NSScanner(std::move(string)); }

    const std::string& string() const { return m_string; }

    NSUInteger scanLocation() const { return m_location; }
    // A location past the end moves to the end; one inside a code point to the next code point.
    void setScanLocation(NSUInteger location);

    const std::optional<NSCharacterSet>& charactersToBeSkipped() const { return m_skipped; }
    void setCharactersToBeSkipped(std::optional<NSCharacterSet> characters) { m_skipped = std::move(characters); }

    bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool caseSensitive) { m_caseSensitive = caseSensitive; }

    // True when nothing but characters to be skipped remains.
    bool isAtEnd() const;

    bool scanInt(int* value);
    bool scanInteger(NSInteger* value);
    bool scanLongLong(long long* value);
    bool scanUnsignedLongLong(unsigned long long* value);
    bool scanFloat(float* value);
    bool scanDouble(double* value);
    // Hexadecimal digits, optionally after "0x" or "0X".
    bool scanHexInt(unsigned* value);
    bool scanHexLongLong(unsigned long long* value);
    // The %a form: an optional sign, "0x" or "0X", hexadecimal digits with an optional point and
    // an optional binary exponent ("p" and a decimal integer).
    bool scanHexFloat(float* value);
    bool scanHexDouble(double* value);

    bool scanString(std::string_view string, std::string* into);
    bool scanCharactersFromSet(const NSCharacterSet& set, std::string* into);
    // The characters up to the first occurrence of the string (or to the end); fails when none.
    bool scanUpToString(std::string_view string, std::string* into);
    bool scanUpToCharactersFromSet(const NSCharacterSet& set, std::string* into);

private:
    std::size_t afterSkipped(std::size_t from) const;
    // The end of the run of characters from `from` on that are in the set (`inSet`) or are not.
    std::size_t runEnd(std::size_t from, const NSCharacterSet& set, bool inSet) const;
    // Where a match of the literal starting at from ends, or npos.
    std::size_t literalEnd(std::size_t from, std::string_view literal) const;
    bool scanSigned(long long minimum, long long maximum, long long* value);
    bool scanUnsigned(unsigned long long maximum, bool hexadecimal, unsigned long long* value);
    bool scanFloating(bool hexadecimal, bool single, double* value, float* singleValue);
    // Ends a text scan: an empty (or no) match fails and leaves the scanner where it was.
    bool takeText(std::size_t start, std::size_t end, std::string* into);

    std::string m_string;
    std::size_t m_location = 0;
    std::optional<NSCharacterSet> m_skipped;
    bool m_caseSensitive = false;
};
