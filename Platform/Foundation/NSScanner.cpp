/*
 * Reads numbers, literal words and runs of characters from a UTF-8 text through one moving
 * location. A scan starts past the skipped characters, works on a local index and stores that
 * index in m_location only when it succeeds, which is how a failed scan leaves the scanner
 * untouched. The integer methods share scanSigned and scanUnsigned, the floating-point ones
 * scanFloating, and the text ones takeText. Text is matched by code point with
 * UnicodeText::decode, which moves the index it is given, while numbers are matched byte by byte,
 * their characters being ASCII.
 */
#include "Platform/Foundation/NSScanner.h"

#include "Platform/Foundation/UnicodeText.h"

#include <climits>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The answer is -1 for a character that is no hexadecimal digit, so callers test for >= 0 before
// they use it.
int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Numbers are read with "." whatever the process locale says.
locale_t cLocale()
{
    // Made on the first call and kept for the life of the process. newlocale answers null when it
    // fails, so scanFloating checks the result and falls back to the plain strtof and strtod.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

NSScanner::NSScanner(std::string string)
    : m_string(std::move(string)), m_skipped(NSCharacterSet::whitespaceAndNewlineCharacterSet())
{
}

void NSScanner::setScanLocation(NSUInteger location)
{
    if (location >= m_string.size()) {
        m_location = m_string.size();
        return;
    }
    // Inside a multi-byte sequence: go on to the code point that follows it.
    std::size_t lead = location;
    // Steps back over continuation bytes to the lead byte, at most three because a UTF-8 sequence
    // has at most four bytes.
    while (lead > 0 && location - lead < 3 && (static_cast<unsigned char>(m_string[lead]) & 0xC0) == 0x80)
        --lead;
    std::size_t end = lead;
    UnicodeText::decode(m_string, end);
    // With the two bytes of "é" at 0 and 1, location 1 gives lead 0 and end 2, so the scanner
    // moves to 2. When the sequence decoded from lead ends at or before the location, the location
    // is kept.
    m_location = (lead < location && end > location) ? end : location;
}

std::size_t NSScanner::afterSkipped(std::size_t from) const
{
    // With no skip set, nothing is passed over and the scan starts exactly at the location.
    return m_skipped ? runEnd(from, *m_skipped, true) : from;
}

std::size_t NSScanner::runEnd(std::size_t from, const NSCharacterSet& set, bool inSet) const
{
    while (from < m_string.size()) {
        std::size_t next = from;
        // Decoding moves `next`, not `from`, so the character that ends the run stays outside it.
        if (set.longCharacterIsMember(UnicodeText::decode(m_string, next)) != inSet)
            break;
        from = next;
    }
    return from;
}

bool NSScanner::isAtEnd() const
{
    return afterSkipped(m_location) >= m_string.size();
}

// The two texts have separate indexes because characters that are equal once folded may take
// different numbers of bytes. The result is therefore an offset into m_string, not `from` plus the
// literal's length.
std::size_t NSScanner::literalEnd(std::size_t from, std::string_view literal) const
{
    std::size_t i = from;
    std::size_t j = 0;
    while (j < literal.size()) {
        if (i >= m_string.size())
            return std::string::npos;
        const char32_t a = UnicodeText::decode(m_string, i);
        const char32_t b = UnicodeText::decode(literal, j);
        const bool same = m_caseSensitive ? a == b : UnicodeText::foldedCase(a) == UnicodeText::foldedCase(b);
        if (!same)
            return std::string::npos;
    }
    return i;
}

bool NSScanner::scanSigned(long long minimum, long long maximum, long long* value)
{
    std::size_t p = afterSkipped(m_location);
    bool negative = false;
    if (p < m_string.size() && (m_string[p] == '+' || m_string[p] == '-')) {
        negative = m_string[p] == '-';
        ++p;
    }
    // A sign with no digit right after it fails; only the local index has passed the sign.
    if (p >= m_string.size() || !isDigit(m_string[p]))
        return false;
    // The largest magnitude allowed for this sign. Negating the minimum itself would overflow, so
    // one is added before and after: -2147483648 becomes 2147483647, then 2147483648 as unsigned.
    const unsigned long long limit =
        negative ? static_cast<unsigned long long>(-(minimum + 1)) + 1 : static_cast<unsigned long long>(maximum);
    unsigned long long magnitude = 0;
    bool overflow = false;
    for (; p < m_string.size() && isDigit(m_string[p]); ++p) {
        const unsigned digit = static_cast<unsigned>(m_string[p] - '0');
        // Once over the limit, the remaining digits are still consumed, so the next scan does not
        // start in the middle of this number.
        if (overflow)
            continue;
        // Tests before multiplying, so magnitude never wraps. With limit 2147483647 and magnitude
        // 214748364, digit 7 gives 214748364 on the right and passes, while digit 8 gives
        // 214748363 and overflows.
        if (magnitude > (limit - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    long long result = 0;
    // The magnitude of the lowest long long does not fit in a long long, so one is taken off
    // before the cast and again after the negation. Zero is handled apart because magnitude - 1
    // would wrap.
    if (overflow)
        result = negative ? minimum : maximum;
    else if (negative)
        result = magnitude == 0 ? 0 : -static_cast<long long>(magnitude - 1) - 1;
    else
        result = static_cast<long long>(magnitude);
    if (value)
        *value = result;
    m_location = p;
    return true;
}

// No sign is accepted here, so "-5" and "+5" both fail.
bool NSScanner::scanUnsigned(unsigned long long maximum, bool hexadecimal, unsigned long long* value)
{
    std::size_t p = afterSkipped(m_location);
    const unsigned base = hexadecimal ? 16 : 10;
    const auto digitValue = [&](char c) { return hexadecimal ? hexDigitValue(c) : (isDigit(c) ? c - '0' : -1); };
    // The prefix is passed over only when a hexadecimal digit follows it. In "0xg" the scan reads
    // the 0 and stops before the "x".
    if (hexadecimal && p + 2 < m_string.size() && m_string[p] == '0'
        && (m_string[p + 1] == 'x' || m_string[p + 1] == 'X') && hexDigitValue(m_string[p + 2]) >= 0)
        p += 2;
    if (p >= m_string.size() || digitValue(m_string[p]) < 0)
        return false;
    unsigned long long result = 0;
    bool overflow = false;
    for (; p < m_string.size() && digitValue(m_string[p]) >= 0; ++p) {
        const auto digit = static_cast<unsigned>(digitValue(m_string[p]));
        if (overflow)
            continue;
        if (result > (maximum - digit) / base)
            overflow = true;
        else
            result = result * base + digit;
    }
    if (value)
        *value = overflow ? maximum : result;
    m_location = p;
    return true;
}

// Finds the extent of the number by hand and gives only that token to the C library, so words
// strtod would take, such as "inf" or "nan", are not read as numbers.
bool NSScanner::scanFloating(bool hexadecimal, bool single, double* value, float* singleValue)
{
    const std::size_t start = afterSkipped(m_location);
    std::size_t p = start;
    const std::size_t size = m_string.size();
    if (p < size && (m_string[p] == '+' || m_string[p] == '-'))
        ++p;
    if (hexadecimal) {
        if (!(p + 1 < size && m_string[p] == '0' && (m_string[p + 1] == 'x' || m_string[p + 1] == 'X')))
            return false;
        p += 2;
    }
    const auto isMantissaDigit = [&](char c) { return hexadecimal ? hexDigitValue(c) >= 0 : isDigit(c); };
    std::size_t digits = 0;
    for (; p < size && isMantissaDigit(m_string[p]); ++p)
        ++digits;
    // Digits on either side of the point are enough: "5." and ".5" are both read whole, while a
    // lone "." leaves the count at zero and fails below.
    if (p < size && m_string[p] == '.') {
        std::size_t q = p + 1;
        for (; q < size && isMantissaDigit(m_string[q]); ++q)
            ++digits;
        if (digits > 0)
            p = q;
    }
    if (digits == 0)
        return false;
    const char exponentMark = hexadecimal ? 'p' : 'e';
    // Subtracting 32 gives the capital letter in ASCII. The exponent is taken only when it has a
    // digit: "2em" reads 2 and leaves "em" for the next scan.
    if (p < size && (m_string[p] == exponentMark || m_string[p] == exponentMark - 32)) {
        std::size_t q = p + 1;
        if (q < size && (m_string[q] == '+' || m_string[q] == '-'))
            ++q;
        if (q < size && isDigit(m_string[q])) {
            while (q < size && isDigit(m_string[q]))
                ++q;
            p = q;
        }
    }
    // The copy ends the text exactly at p and gives strtof and strtod the terminating NUL they
    // need.
    const std::string token = m_string.substr(start, p - start);
    // A float is converted directly by strtof, since going through double could round twice.
    if (single) {
        const float result =
            cLocale() ? strtof_l(token.c_str(), nullptr, cLocale()) : std::strtof(token.c_str(), nullptr);
        if (singleValue)
            *singleValue = result;
    } else {
        const double result =
            cLocale() ? strtod_l(token.c_str(), nullptr, cLocale()) : std::strtod(token.c_str(), nullptr);
        if (value)
            *value = result;
    }
    m_location = p;
    return true;
}

bool NSScanner::scanInt(int* value)
{
    long long result = 0;
    // The limits of int are passed down, so the result is already saturated and the narrowing
    // below loses nothing.
    if (!scanSigned(INT_MIN, INT_MAX, &result))
        return false;
    if (value)
        *value = static_cast<int>(result);
    return true;
}

bool NSScanner::scanInteger(NSInteger* value)
{
    long long result = 0;
    if (!scanSigned(NSIntegerMin, NSIntegerMax, &result))
        return false;
    if (value)
        *value = static_cast<NSInteger>(result);
    return true;
}

bool NSScanner::scanLongLong(long long* value)
{
    return scanSigned(LLONG_MIN, LLONG_MAX, value);
}

bool NSScanner::scanUnsignedLongLong(unsigned long long* value)
{
    return scanUnsigned(ULLONG_MAX, false, value);
}

bool NSScanner::scanHexInt(unsigned* value)
{
    unsigned long long result = 0;
    // Saturates at UINT_MAX before the cast: "100000000" is one digit too long for 32 bits and
    // gives 4294967295.
    if (!scanUnsigned(UINT_MAX, true, &result))
        return false;
    if (value)
        *value = static_cast<unsigned>(result);
    return true;
}

bool NSScanner::scanHexLongLong(unsigned long long* value)
{
    return scanUnsigned(ULLONG_MAX, true, value);
}

bool NSScanner::scanFloat(float* value)
{
    return scanFloating(false, true, nullptr, value);
}

bool NSScanner::scanDouble(double* value)
{
    return scanFloating(false, false, value, nullptr);
}

bool NSScanner::scanHexFloat(float* value)
{
    return scanFloating(true, true, nullptr, value);
}

bool NSScanner::scanHexDouble(double* value)
{
    return scanFloating(true, false, value, nullptr);
}

// `start` already lies past the skipped characters, so they are not part of the text handed out.
// On failure `into` keeps its old content.
bool NSScanner::takeText(std::size_t start, std::size_t end, std::string* into)
{
    if (end == std::string::npos || end == start)
        return false;
    if (into)
        *into = m_string.substr(start, end - start);
    m_location = end;
    return true;
}

bool NSScanner::scanString(std::string_view string, std::string* into)
{
    if (string.empty())
        return false;
    const std::size_t start = afterSkipped(m_location);
    // What is stored is the spelling found in the text, which may differ in case from `string`
    // when case is ignored.
    return takeText(start, literalEnd(start, string), into);
}

bool NSScanner::scanCharactersFromSet(const NSCharacterSet& set, std::string* into)
{
    const std::size_t start = afterSkipped(m_location);
    return takeText(start, runEnd(start, set, true), into);
}

bool NSScanner::scanUpToString(std::string_view string, std::string* into)
{
    const std::size_t start = afterSkipped(m_location);
    std::size_t end = start;
    // Tries the literal at each code point in turn. If it stands at the start, the text before it
    // is empty and the scan fails; if it is never found, the rest of the text is taken. Blanks
    // before the match are kept: up to ";" in "ab ;" gives "ab ".
    while (end < m_string.size() && literalEnd(end, string) == std::string::npos)
        UnicodeText::decode(m_string, end);
    return takeText(start, end, into);
}

bool NSScanner::scanUpToCharactersFromSet(const NSCharacterSet& set, std::string* into)
{
    // Skipping comes first, so a stop character that is also skipped does not stop the scan at the
    // start: up to a line break in "\nabc" gives "abc" while line breaks are skipped.
    const std::size_t start = afterSkipped(m_location);
    return takeText(start, runEnd(start, set, false), into);
}
