#include "Platform/Foundation/NSPropertyListSerialization.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string_view>

// Property lists are read and written here rather than through libplist: its reader stops the
// process on a NUL inside a string and turns values it cannot hold into others ("12abc" into
// 12, a 70-bit integer into a wrapped one, a date past 2069 into 1933, bad base64 into empty
// data), and its writer drops the sign of -0.0. Settings must come back exactly as they were
// stored, or not at all.

namespace {

constexpr const char* cocoaDomain = "NSCocoaErrorDomain";
constexpr long propertyListReadCorruptError = 3840;

void setError(NSError* error, long code, const std::string& text)
{
    if (error)
        *error = NSError(cocoaDomain, code, text);
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

constexpr std::string_view base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> base64Digits = [] {
    std::array<std::int8_t, 256> digits{};
    digits.fill(-1);
    for (std::size_t i = 0; i < base64Alphabet.size(); ++i)
        digits[static_cast<unsigned char>(base64Alphabet[i])] = static_cast<std::int8_t>(i);
    return digits;
}();

int base64Digit(char c)
{
    return base64Digits[static_cast<unsigned char>(c)];
}

// Whitespace may break the text anywhere; padding is optional but, when present, complete.
std::optional<NSData> decodeBase64(std::string_view text)
{
    std::string digits;
    digits.reserve(text.size());
    for (char c : text)
        if (!isSpace(c))
            digits += c;
    std::size_t padding = 0;
    while (!digits.empty() && digits.back() == '=' && padding < 2) {
        digits.pop_back();
        ++padding;
    }
    if (padding > 0 && (digits.size() + padding) % 4 != 0)
        return std::nullopt;
    if (digits.size() % 4 == 1)
        return std::nullopt; // six bits cannot make a byte
    NSData bytes;
    bytes.reserve(digits.size() * 3 / 4);
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : digits) {
        const int digit = base64Digit(c);
        if (digit < 0)
            return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(digit);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<std::uint8_t>(bits >> count));
            bits &= (1u << count) - 1;
        }
    }
    return bytes;
}

std::string encodeBase64(const NSData& data)
{
    std::string text((data.size() + 2) / 3 * 4, '=');
    char* out = text.data();
    for (std::size_t i = 0; i < data.size(); i += 3, out += 4) {
        const std::size_t n = std::min<std::size_t>(3, data.size() - i);
        std::uint32_t bits = std::uint32_t(data[i]) << 16;
        if (n > 1)
            bits |= std::uint32_t(data[i + 1]) << 8;
        if (n > 2)
            bits |= data[i + 2];
        for (std::size_t k = 0; k <= n; ++k)
            out[k] = base64Alphabet[(bits >> (18 - 6 * k)) & 63];
    }
    return text;
}

// Days from 1970-01-01 to a civil date of the proleptic Gregorian calendar, and back.
constexpr std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

CivilDate civilFromDays(std::int64_t days)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    const unsigned month = shifted < 10 ? shifted + 3 : shifted - 9;
    return {static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2), month, day};
}

constexpr std::int64_t referenceDay = 11323; // 2001-01-01 counted from 1970-01-01
constexpr int firstYear = 0; // the platform's distant past is in the year 0
constexpr int lastYear = 9999;

template <class T>
bool parseWhole(std::string_view text, T& value, int base = 10)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size();
}

// "2024-02-29T13:05:09Z": the only form the format has; every field must be in its range.
std::optional<NSDate> parseDate(std::string_view text)
{
    text = trimmed(text);
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':'
        || text[19] != 'Z')
        return std::nullopt;
    const auto field = [&](std::size_t at, std::size_t length, unsigned& value) {
        const auto part = text.substr(at, length);
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })
            && parseWhole(part, value);
    };
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!field(0, 4, year) || !field(5, 2, month) || !field(8, 2, day) || !field(11, 2, hour) || !field(14, 2, minute)
        || !field(17, 2, second))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const std::int64_t days = daysFromCivil(year, month, day);
    if (civilFromDays(days).day != day) // the 30th of February and the like
        return std::nullopt;
    const std::int64_t seconds = (days - referenceDay) * 86400 + hour * 3600 + minute * 60 + second;
    return NSDate::dateWithTimeIntervalSinceReferenceDate(static_cast<double>(seconds));
}

std::string formatDate(const NSDate& date)
{
    // Whole seconds toward the past, as the format has them, within its four-digit years.
    constexpr double earliest = double((daysFromCivil(firstYear, 1, 1) - referenceDay) * 86400);
    constexpr double latest = double((daysFromCivil(lastYear, 12, 31) - referenceDay) * 86400 + 86399);
    const double seconds = std::floor(date.timeIntervalSinceReferenceDate());
    const auto whole = static_cast<std::int64_t>(std::isnan(seconds) ? 0.0 : std::clamp(seconds, earliest, latest));
    const std::int64_t dayNumber = (whole >= 0 ? whole : whole - 86399) / 86400;
    const std::int64_t inDay = whole - dayNumber * 86400;
    const CivilDate civil = civilFromDays(dayNumber + referenceDay);
    char text[96]; // room for any value the format arguments could take
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<long long>(civil.year),
                  civil.month, civil.day, static_cast<long long>(inDay / 3600), static_cast<long long>(inDay / 60 % 60),
                  static_cast<long long>(inDay % 60));
    return text;
}

// A decimal or hexadecimal integer that fits the platform's 64-bit signed integers exactly.
std::optional<NSInteger> parseInteger(std::string_view text)
{
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint64_t magnitude = 0;
    if (text.empty() || !std::isxdigit(static_cast<unsigned char>(text.front())) || !parseWhole(text, magnitude, base))
        return std::nullopt;
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<NSInteger>::max());
    if (negative) {
        if (magnitude > largest + 1)
            return std::nullopt;
        return magnitude == largest + 1 ? std::numeric_limits<NSInteger>::min() : -static_cast<NSInteger>(magnitude);
    }
    if (magnitude > largest)
        return std::nullopt;
    return static_cast<NSInteger>(magnitude);
}

// A real in decimal notation, or nan / infinity with an optional sign, as the format writes them.
std::optional<double> parseReal(std::string_view text)
{
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() == '-' || text.front() == '+')
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return negative ? -value : value;
}

std::string formatReal(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "+infinity" : "-infinity";
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value); // shortest exact form
    return std::string(text.data(), result.ptr);
}

void appendUTF8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A character that XML 1.0 text may hold: tab, line feed, carriage return and every character
// from U+0020 on but the surrogates, U+FFFE and U+FFFF.
constexpr bool isXMLCharacter(std::uint32_t code)
{
    if (code < 0x20)
        return code == '\t' || code == '\n' || code == '\r';
    return code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE && code != 0xFFFF;
}

// The length of the well-formed UTF-8 sequence at `at` when it encodes a character that XML
// text may hold; 0 otherwise (a stray, cut or overlong sequence, or a character that
// isXMLCharacter refuses).
std::size_t xmlCharacterLength(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return isXMLCharacter(lead) ? 1 : 0;
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() - at < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    const std::uint32_t smallest = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
    return code >= smallest && isXMLCharacter(code) ? length : 0;
}

bool isXMLText(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        if (const auto c = static_cast<unsigned char>(text[at]); c >= 0x20 && c < 0x80) {
            ++at; // the common case, without a call
            continue;
        }
        const std::size_t length = xmlCharacterLength(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

// Arrays and dictionaries go no deeper than this, in reading and in writing alike.
constexpr bool containerFitsAtDepth(int depth)
{
    return depth < NSPropertyListSerialization::maximumDepth;
}

// Reads the XML form of a property list: the prolog, one value (inside <plist> or alone) and
// nothing after it. Any element it does not know, or text between elements, makes the whole
// list unreadable; nesting is limited before it can exhaust the stack. A value outside the
// language (see isValidString and the number and date forms) makes the list unreadable too,
// unless the reader salvages: a string that is not text then comes back as data, and any other
// such value is left out.
class XMLReader {
public:
    XMLReader(std::string_view text, std::size_t maximumValueCount, bool salvages)
        : m_text(text), m_valuesLeft(maximumValueCount), m_salvages(salvages)
    {
    }

    std::optional<NSObjectValue> read()
    {
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF")
            m_at = 3;
        if (!skipMarkup())
            return std::nullopt;
        Tag tag;
        if (!readOpenTag(tag))
            return std::nullopt;
        Read value;
        if (tag.name == "plist") {
            if (tag.empty || !skipMarkup())
                return std::nullopt;
            Tag inner;
            if (!readOpenTag(inner))
                return std::nullopt;
            value = readValue(inner, 0);
            if (value.outcome != Outcome::Value || !skipMarkup() || !readCloseTag("plist"))
                return std::nullopt;
        } else if ((value = readValue(tag, 0)).outcome != Outcome::Value) {
            return std::nullopt;
        }
        if (!skipMarkup() || m_at != m_text.size())
            return std::nullopt;
        return std::move(value.value);
    }

    // Values turned into data or left out so far.
    std::size_t alteredValueCount() const { return m_altered; }

private:
    struct Tag {
        std::string_view name;
        bool empty = false; // <name/>
    };

    enum class Outcome {
        Value,
        LeftOut, // well-formed but outside the language: left out of its container
        Broken, // the XML itself: nothing more can be read
    };
    struct Read {
        Outcome outcome = Outcome::Broken;
        NSObjectValue value;
    };
    static Read broken() { return {}; }
    Read value(NSObjectValue value) { return {Outcome::Value, std::move(value)}; }
    // A value outside the language: the end of the list, unless it is salvaged.
    Read leftOut()
    {
        if (!m_salvages)
            return broken();
        ++m_altered;
        return {Outcome::LeftOut, {}};
    }

    // The character data of a leaf element, with entities and character references replaced
    // and CDATA sections taken as they are.
    struct Text {
        std::string bytes;
        bool isText = true; // every piece is XML text (isValidString)
        bool known = true; // every entity and reference is one that can be read
    };

    bool startsWith(std::string_view prefix) const { return m_text.substr(m_at, prefix.size()) == prefix; }

    bool skipPast(std::string_view end)
    {
        const auto found = m_text.find(end, m_at);
        if (found == std::string_view::npos)
            return false;
        m_at = found + end.size();
        return true;
    }

    // Whitespace, comments, processing instructions and the document type between elements.
    bool skipMarkup()
    {
        for (;;) {
            while (m_at < m_text.size() && isSpace(m_text[m_at]))
                ++m_at;
            if (startsWith("<!--")) {
                if (!skipPast("-->"))
                    return false;
            } else if (startsWith("<?")) {
                if (!skipPast("?>"))
                    return false;
            } else if (startsWith("<!DOCTYPE")) {
                const auto close = m_text.find_first_of("[>", m_at);
                if (close == std::string_view::npos)
                    return false;
                m_at = close;
                if (m_text[m_at] == '[' && !skipPast("]"))
                    return false;
                if (!skipPast(">"))
                    return false;
            } else {
                return true;
            }
        }
    }

    bool readOpenTag(Tag& tag)
    {
        if (!startsWith("<") || startsWith("</") || startsWith("<!") || startsWith("<?"))
            return false;
        const std::size_t nameStart = ++m_at;
        while (m_at < m_text.size() && !isSpace(m_text[m_at]) && m_text[m_at] != '>' && m_text[m_at] != '/')
            ++m_at;
        tag.name = m_text.substr(nameStart, m_at - nameStart);
        // Attributes are skipped; a quoted value may hold '>' or '/'.
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c == '"' || c == '\'') {
                const auto close = m_text.find(c, m_at + 1);
                if (close == std::string_view::npos)
                    return false;
                m_at = close + 1;
            } else if (c == '>') {
                ++m_at;
                return !tag.name.empty();
            } else if (c == '/' && m_text.substr(m_at, 2) == "/>") {
                m_at += 2;
                tag.empty = true;
                return !tag.name.empty();
            } else {
                ++m_at;
            }
        }
        return false;
    }

    bool readCloseTag(std::string_view name)
    {
        if (!startsWith("</") || m_text.substr(m_at + 2, name.size()) != name)
            return false;
        m_at += 2 + name.size();
        while (m_at < m_text.size() && isSpace(m_text[m_at]))
            ++m_at;
        if (!startsWith(">"))
            return false;
        ++m_at;
        return true;
    }

    // Appends an entity or character reference (at the '&'); marks the text when it cannot be
    // read, or names a character that XML text cannot hold (its bytes are still kept).
    void readReference(Text& text)
    {
        const auto end = m_text.find(';', m_at);
        if (end == std::string_view::npos || end - m_at > 12) {
            text.known = false;
            ++m_at;
            return;
        }
        const std::string_view name = m_text.substr(m_at + 1, end - m_at - 1);
        m_at = end + 1;
        if (name == "lt")
            text.bytes += '<';
        else if (name == "gt")
            text.bytes += '>';
        else if (name == "amp")
            text.bytes += '&';
        else if (name == "quot")
            text.bytes += '"';
        else if (name == "apos")
            text.bytes += '\'';
        else if (name.size() > 1 && name[0] == '#') {
            std::uint32_t code = 0;
            const bool hex = name[1] == 'x';
            const auto digits = name.substr(hex ? 2 : 1);
            if (digits.empty() || !std::isxdigit(static_cast<unsigned char>(digits[0]))
                || !parseWhole(digits, code, hex ? 16 : 10) || code > 0x10FFFF) {
                text.known = false;
                return;
            }
            appendUTF8(text.bytes, code);
            text.isText = text.isText && isXMLCharacter(code);
        } else {
            text.known = false;
        }
    }

    // The text of a leaf element up to its closing tag; none when the XML is broken. Each piece
    // (a run of characters, a CDATA section, a reference) is checked on its own, so that bytes
    // of two pieces never make a character together.
    std::optional<Text> readText(const Tag& tag)
    {
        Text text;
        if (tag.empty)
            return text;
        for (;;) {
            if (m_at >= m_text.size())
                return std::nullopt;
            const char c = m_text[m_at];
            if (startsWith("<![CDATA[")) {
                const std::size_t start = m_at + 9;
                if (!skipPast("]]>"))
                    return std::nullopt;
                const auto piece = m_text.substr(start, m_at - 3 - start);
                text.isText = text.isText && isXMLText(piece);
                text.bytes.append(piece);
            } else if (startsWith("<!--")) {
                if (!skipPast("-->"))
                    return std::nullopt;
            } else if (c == '<') {
                if (!readCloseTag(tag.name))
                    return std::nullopt;
                return text;
            } else if (c == '&') {
                readReference(text);
            } else {
                const auto next = m_text.find_first_of("<&", m_at);
                const std::size_t end = next == std::string_view::npos ? m_text.size() : next;
                const auto piece = m_text.substr(m_at, end - m_at);
                text.isText = text.isText && isXMLText(piece);
                text.bytes.append(piece);
                m_at = end;
            }
        }
    }

    Read readValue(const Tag& tag, int depth)
    {
        if (m_valuesLeft == 0)
            return broken();
        --m_valuesLeft;
        const std::string_view name = tag.name;
        if (name == "array" || name == "dict") {
            if (!containerFitsAtDepth(depth))
                return broken();
            return name == "array" ? readArray(tag, depth + 1) : readDictionary(tag, depth + 1);
        }
        if (name != "string" && name != "integer" && name != "real" && name != "data" && name != "date"
            && name != "true" && name != "false")
            return broken();
        auto text = readText(tag);
        if (!text)
            return broken();
        if (!text->known)
            return leftOut();
        if (name == "string") {
            if (text->isText)
                return value(std::move(text->bytes));
            if (!m_salvages)
                return broken();
            // Its bytes are kept, as data: a string that is not text is what a file name on
            // Linux may be, and data is how the format carries it.
            ++m_altered;
            return value(NSData(text->bytes.begin(), text->bytes.end()));
        }
        if (name == "true" || name == "false")
            return trimmed(text->bytes).empty() ? value(NSObjectValue(name == "true")) : leftOut();
        if (name == "integer") {
            const auto number = parseInteger(text->bytes);
            return number ? value(*number) : leftOut();
        }
        if (name == "real") {
            const auto number = parseReal(text->bytes);
            return number ? value(*number) : leftOut();
        }
        if (name == "data") {
            auto bytes = decodeBase64(text->bytes);
            return bytes ? value(std::move(*bytes)) : leftOut();
        }
        const auto date = parseDate(text->bytes);
        return date ? value(*date) : leftOut();
    }

    Read readArray(const Tag& tag, int depth)
    {
        NSArray array;
        if (tag.empty)
            return value(std::move(array));
        for (;;) {
            if (!skipMarkup())
                return broken();
            if (startsWith("</"))
                return readCloseTag(tag.name) ? value(std::move(array)) : broken();
            Tag element;
            if (!readOpenTag(element))
                return broken();
            Read read = readValue(element, depth);
            if (read.outcome == Outcome::Broken)
                return broken();
            if (read.outcome == Outcome::Value)
                array.push_back(std::move(read.value));
        }
    }

    Read readDictionary(const Tag& tag, int depth)
    {
        NSDictionary dictionary;
        if (tag.empty)
            return value(std::move(dictionary));
        for (;;) {
            if (!skipMarkup())
                return broken();
            if (startsWith("</"))
                return readCloseTag(tag.name) ? value(std::move(dictionary)) : broken();
            Tag keyTag;
            if (!readOpenTag(keyTag) || keyTag.name != "key")
                return broken();
            auto key = readText(keyTag);
            Tag element;
            if (!key || !skipMarkup() || !readOpenTag(element))
                return broken();
            Read read = readValue(element, depth);
            if (read.outcome == Outcome::Broken)
                return broken();
            // Two values under one key: keeping either would drop the other without a word.
            const bool keyReadable = key->known && key->isText && !dictionary.contains(key->bytes);
            if (!keyReadable) {
                if (read.outcome == Outcome::LeftOut) // counted once, with its value
                    continue;
                if (leftOut().outcome == Outcome::Broken)
                    return broken();
                continue;
            }
            if (read.outcome == Outcome::Value)
                dictionary.emplace(std::move(key->bytes), std::move(read.value));
        }
    }

    std::string_view m_text;
    std::size_t m_at = 0;
    std::size_t m_valuesLeft;
    const bool m_salvages;
    std::size_t m_altered = 0;
};

constexpr std::string_view xmlProlog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                       "<plist version=\"1.0\">\n";
constexpr std::string_view xmlEpilog = "</plist>\n";

// Writes the XML form in the layout of the platform's own files: a tab per level of nesting.
// Measuring walks the same way and counts the bytes without keeping them, so that what is
// measured, checked and written can never differ.
class XMLWriter {
public:
    enum class Mode { Write, Measure };
    explicit XMLWriter(Mode mode) : m_mode(mode) {}

    bool write(const NSObjectValue& value, int depth)
    {
        put(xmlProlog);
        if (!writeValue(value, depth))
            return false;
        put(xmlEpilog);
        return true;
    }

    // One entry of a dictionary at `depth`: its key, then its value one level deeper.
    bool writeEntry(std::string_view key, const NSObjectValue& value, int depth)
    {
        indent(depth + 1);
        put("<key>");
        if (!appendEscaped(key))
            return false;
        put("</key>\n");
        return writeValue(value, depth + 1);
    }

    bool writeValue(const NSObjectValue& value, int depth)
    {
        switch (value.type()) {
        case NSObjectValue::Type::Number: {
            const NSNumber& number = *value.number();
            if (number.isBoolean()) {
                indent(depth);
                put(number.boolValue() ? "<true/>\n" : "<false/>\n");
            } else if (number.isInteger()) {
                leaf(depth, "integer", std::to_string(number.integerValue()));
            } else {
                leaf(depth, "real", formatReal(number.doubleValue()));
            }
            return true;
        }
        case NSObjectValue::Type::String:
            indent(depth);
            put("<string>");
            if (!appendEscaped(*value.string()))
                return false;
            put("</string>\n");
            return true;
        case NSObjectValue::Type::Data: {
            const NSData& data = *value.data();
            if (m_mode == Mode::Measure) {
                indent(depth);
                m_length += std::string_view("<data></data>\n").size() + (data.size() + 2) / 3 * 4;
            } else {
                leaf(depth, "data", encodeBase64(data));
            }
            return true;
        }
        case NSObjectValue::Type::Date:
            if (!std::isfinite(value.date()->timeIntervalSinceReferenceDate()))
                return fail("The value holds a date that is not a finite moment.");
            leaf(depth, "date", formatDate(*value.date()));
            return true;
        case NSObjectValue::Type::Array: {
            if (!containerFitsAtDepth(depth))
                return failTooDeep();
            const NSArray& array = *value.array();
            indent(depth);
            if (array.empty()) {
                put("<array/>\n");
                return true;
            }
            put("<array>\n");
            for (const auto& element : array)
                if (!writeValue(element, depth + 1))
                    return false;
            indent(depth);
            put("</array>\n");
            return true;
        }
        case NSObjectValue::Type::Dictionary: {
            if (!containerFitsAtDepth(depth))
                return failTooDeep();
            const NSDictionary& dictionary = *value.dictionary();
            indent(depth);
            if (dictionary.empty()) {
                put("<dict/>\n");
                return true;
            }
            put("<dict>\n");
            for (const auto& [key, element] : dictionary)
                if (!writeEntry(key, element, depth))
                    return false;
            indent(depth);
            put("</dict>\n");
            return true;
        }
        default:
            return fail("The value holds something a property list cannot: a null or an object.",
                        NSPropertyListSerialization::writeKindError);
        }
    }

    const std::string& text() const { return m_out; }
    std::size_t length() const { return m_length; }
    const std::string& failure() const { return m_failure; }
    long failureCode() const { return m_failureCode; }

private:
    void put(std::string_view text)
    {
        m_length += text.size();
        if (m_mode == Mode::Write)
            m_out.append(text);
    }

    void indent(int depth)
    {
        m_length += static_cast<std::size_t>(depth);
        if (m_mode == Mode::Write)
            m_out.append(static_cast<std::size_t>(depth), '\t');
    }

    bool fail(std::string_view why, long code = NSPropertyListSerialization::writeInvalidError)
    {
        m_failure = why;
        m_failureCode = code;
        return false;
    }

    bool failTooDeep()
    {
        return fail("The value nests arrays and dictionaries deeper than a property list can ("
                    + std::to_string(NSPropertyListSerialization::maximumDepth) + " levels).");
    }

    // False for what the format cannot carry (see isValidString): the file must stay XML that
    // any reader takes. A carriage return is written as a reference, which XML readers do not
    // turn into a line feed.
    bool appendEscaped(std::string_view text)
    {
        // Runs of characters written as they are go out whole.
        std::size_t run = 0;
        for (std::size_t at = 0; at < text.size();) {
            const auto c = static_cast<unsigned char>(text[at]);
            if ((c >= 0x20 && c < 0x80 && c != '<' && c != '>' && c != '&') || c == '\t' || c == '\n') {
                ++at;
                continue;
            }
            const std::size_t length = xmlCharacterLength(text, at);
            if (length == 0)
                return fail("The value holds a string that a property list cannot carry as text (bytes that are "
                            "not UTF-8, or a character that XML cannot hold).");
            if (length > 1) {
                at += length;
                continue;
            }
            put(text.substr(run, at - run));
            put(c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : "&#13;");
            run = ++at;
        }
        put(text.substr(run));
        return true;
    }

    void leaf(int depth, std::string_view name, std::string_view text)
    {
        indent(depth);
        put("<");
        put(name);
        put(">");
        put(text);
        put("</");
        put(name);
        put(">\n");
    }

    const Mode m_mode;
    std::string m_out;
    std::size_t m_length = 0;
    std::string m_failure;
    long m_failureCode = 0;
};

void setWriteError(NSError* error, const XMLWriter& writer)
{
    setError(error, writer.failureCode(), writer.failure());
}

std::optional<NSObjectValue> readList(const NSData& data, std::size_t maximumValueCount, bool salvages,
                                      std::size_t* alteredValueCount, NSError* error)
{
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    if (text.empty() || text.substr(0, 6) == "bplist") {
        setError(error, propertyListReadCorruptError, "The data is not an XML property list.");
        return std::nullopt;
    }
    XMLReader reader(text, maximumValueCount, salvages);
    auto value = reader.read();
    if (!value)
        setError(error, propertyListReadCorruptError, "The data could not be read as a property list.");
    else if (alteredValueCount)
        *alteredValueCount = reader.alteredValueCount();
    return value;
}

} // namespace

bool NSPropertyListSerialization::isValidString(std::string_view text)
{
    return isXMLText(text);
}

bool NSPropertyListSerialization::isValidPropertyList(const NSObjectValue& value, int depth, NSError* error)
{
    XMLWriter measure(XMLWriter::Mode::Measure);
    if (measure.writeValue(value, depth))
        return true;
    setWriteError(error, measure);
    return false;
}

std::optional<std::size_t> NSPropertyListSerialization::writtenLengthOfEntry(std::string_view key,
                                                                             const NSObjectValue& value, int depth,
                                                                             NSError* error)
{
    XMLWriter measure(XMLWriter::Mode::Measure);
    if (measure.writeEntry(key, value, depth - 1))
        return measure.length();
    setWriteError(error, measure);
    return std::nullopt;
}

std::size_t NSPropertyListSerialization::writtenLengthOfDictionary(std::size_t entriesLength)
{
    const std::size_t frame = xmlProlog.size() + xmlEpilog.size();
    if (entriesLength == 0)
        return frame + std::string_view("<dict/>\n").size();
    return frame + std::string_view("<dict>\n</dict>\n").size() + entriesLength;
}

std::optional<NSObjectValue> NSPropertyListSerialization::propertyListWithData(const NSData& data, NSError* error)
{
    return propertyListWithData(data, error, std::numeric_limits<std::size_t>::max());
}

std::optional<NSObjectValue> NSPropertyListSerialization::propertyListWithData(const NSData& data, NSError* error,
                                                                               std::size_t maximumValueCount)
{
    return readList(data, maximumValueCount, false, nullptr, error);
}

std::optional<NSObjectValue> NSPropertyListSerialization::propertyListSalvagedFromData(const NSData& data,
                                                                                       std::size_t maximumValueCount,
                                                                                       std::size_t& alteredValueCount,
                                                                                       NSError* error)
{
    alteredValueCount = 0;
    return readList(data, maximumValueCount, true, &alteredValueCount, error);
}

std::optional<NSData> NSPropertyListSerialization::dataWithPropertyList(const NSObjectValue& value, NSError* error)
{
    XMLWriter writer(XMLWriter::Mode::Write);
    if (!writer.write(value, 0)) {
        setWriteError(error, writer);
        return std::nullopt;
    }
    const std::string& text = writer.text();
    return NSData(text.begin(), text.end());
}

std::optional<NSDictionary> NSDictionaryWithContentsOfURL(const NSURL& url)
{
    const auto data = NSDataWithContentsOfURL(url);
    if (!data)
        return std::nullopt;
    const auto value = NSPropertyListSerialization::propertyListWithData(*data);
    if (!value || !value->dictionary())
        return std::nullopt;
    return *value->dictionary();
}
