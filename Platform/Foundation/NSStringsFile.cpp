/*
 * Turns the bytes of a string table into a map of keys to values. The entry point at the end picks
 * the encoding from the leading bytes, brings the text to UTF-8 and hands it to a
 * recursive-descent style parser. That parser owns one cursor, which its helpers move forward as
 * they accept text. A failing helper records a message and returns false, the callers pass the
 * false up, and the cursor stays where reading stopped so that the error can name a line.
 */
#include "Platform/Foundation/NSStringsFile.h"

#include "Platform/Foundation/UnicodeText.h"

#include <cstdint>
#include <string_view>

namespace {

// UTF-16 text (after its byte-order mark) as UTF-8; lone surrogates become U+FFFD.
std::string utf16ToUTF8(const NSData& data, bool bigEndian)
{
    std::string out;
    // The caller has already matched a two-byte mark; with less data the subtraction would wrap.
    // The division drops an odd last byte: 5 bytes give one unit.
    const std::size_t units = (data.size() - 2) / 2;
    const auto unitAt = [&](std::size_t index) -> std::uint32_t {
        const std::uint8_t a = data[2 + index * 2];
        const std::uint8_t b = data[2 + index * 2 + 1];
        return bigEndian ? (std::uint32_t(a) << 8 | b) : (std::uint32_t(b) << 8 | a);
    };
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const std::uint32_t low = unitAt(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half of the pair carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) +
                // 0x200 = 0x1F600. The extra step of the index then keeps the low half from being
                // read again.
                UnicodeText::append(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        UnicodeText::append(out, unit);
    }
    return out;
}

// Keeps a view, not a copy, so the text must outlive the parser and stay unchanged while it is
// used.
class Parser {
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    bool parse(std::map<std::string, std::string>& table)
    {
        // Each turn reads one entry. The end of the text is accepted only here, between entries,
        // so an empty text gives an empty table and a cut-off entry fails.
        while (skipSpaceAndComments()) {
            if (atEnd())
                return true;
            std::string key;
            if (!readString(key))
                return false;
            if (!skipSpaceAndComments())
                return false;
            if (peek() == ';') {
                ++m_at;
                table.insert_or_assign(key, key);
                continue;
            }
            if (peek() != '=')
                return fail("\"=\" or \";\" expected");
            ++m_at;
            std::string value;
            // No message is set here because both helpers record their own before they return
            // false.
            if (!skipSpaceAndComments() || !readString(value))
                return false;
            if (!skipSpaceAndComments())
                return false;
            if (peek() != ';')
                return fail("\";\" expected");
            ++m_at;
            table.insert_or_assign(std::move(key), std::move(value));
        }
        // Reached only when the loop condition fails, which means an unterminated comment.
        return false;
    }

    const std::string& problem() const { return m_problem; }
    // Counts the line breaks before the cursor, from 1. An unterminated comment is reported at the
    // line where it opens, since the cursor has not moved past it; an unterminated string is
    // reported at the end of the text.
    int line() const
    {
        int line = 1;
        for (std::size_t i = 0; i < m_at && i < m_text.size(); ++i)
            line += m_text[i] == '\n';
        return line;
    }

private:
    bool atEnd() const { return m_at >= m_text.size(); }
    // The NUL given at the end matches no delimiter, digit or plain character, so callers can
    // compare the result without a bounds check of their own.
    char peek() const { return atEnd() ? '\0' : m_text[m_at]; }

    bool fail(const std::string& problem)
    {
        m_problem = problem;
        return false;
    }

    // False only for an unterminated comment.
    bool skipSpaceAndComments()
    {
        while (!atEnd()) {
            const char c = m_text[m_at];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++m_at;
            } else if (m_text.substr(m_at, 2) == "/*") {
                const auto end = m_text.find("*/", m_at + 2);
                if (end == std::string_view::npos)
                    return fail("unterminated comment");
                m_at = end + 2;
            } else if (m_text.substr(m_at, 2) == "//") {
                const auto end = m_text.find('\n', m_at);
                // A line comment may end with the text instead of a line break.
                m_at = end == std::string_view::npos ? m_text.size() : end + 1;
            } else {
                break;
            }
        }
        return true;
    }

    // These characters may stand in a string without quotes. The slash is one of them, so a
    // comment directly after such a word needs a space before it: name//x is read as one word.
    static bool isPlainCharacter(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'
            || c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
    }

    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Reads a quoted or a plain string at the cursor. The quoted form appends to the result, so
    // callers pass an empty string; after a failure it may hold part of the text.
    bool readString(std::string& out)
    {
        if (atEnd())
            return fail("a string expected");
        if (peek() != '"') {
            const std::size_t start = m_at;
            while (!atEnd() && isPlainCharacter(peek()))
                ++m_at;
            if (m_at == start)
                return fail("a string expected");
            out.assign(m_text.substr(start, m_at - start));
            return true;
        }
        ++m_at; // opening quote
        // A high surrogate waits here for the escape that completes it; 0 means none is waiting.
        // Whatever else follows, even the closing quote, must flush it first, or U+FFFD would land
        // in the wrong place or be lost.
        std::uint32_t pendingHighSurrogate = 0;
        const auto flushSurrogate = [&] {
            if (pendingHighSurrogate)
                UnicodeText::append(out, 0xFFFD);
            pendingHighSurrogate = 0;
        };
        while (true) {
            if (atEnd())
                return fail("unterminated string");
            const char c = m_text[m_at++];
            if (c == '"') {
                flushSurrogate();
                return true;
            }
            if (c != '\\') {
                flushSurrogate();
                // Bytes are copied one by one, so UTF-8 sequences and raw line breaks pass through
                // unchanged.
                out.push_back(c);
                continue;
            }
            if (atEnd())
                return fail("unterminated string");
            const char e = m_text[m_at++];
            if (e == 'u' || e == 'U') {
                std::uint32_t unit = 0;
                for (int i = 0; i < 4; ++i) {
                    // At the end of the text this sees a NUL and gives -1, so a truncated escape
                    // fails. For 00e9 the unit grows 0, 0, 14, 233.
                    const int digit = hexDigit(peek());
                    if (digit < 0)
                        return fail("four hexadecimal digits expected after \\u");
                    unit = unit * 16 + static_cast<std::uint32_t>(digit);
                    ++m_at;
                }
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    flushSurrogate();
                    pendingHighSurrogate = unit;
                } else if (unit >= 0xDC00 && unit <= 0xDFFF && pendingHighSurrogate) {
                    UnicodeText::append(out, 0x10000 + ((pendingHighSurrogate - 0xD800) << 10) + (unit - 0xDC00));
                    pendingHighSurrogate = 0;
                } else {
                    flushSurrogate();
                    UnicodeText::append(out, unit);
                }
                continue;
            }
            flushSurrogate();
            if (e >= '0' && e <= '7') {
                std::uint32_t value = static_cast<std::uint32_t>(e - '0');
                // Takes at most two more digits, so \101 gives 1, 8, 65, the letter A. The value
                // is appended as a code point: \351 is 233 and takes two bytes in UTF-8.
                for (int i = 0; i < 2 && peek() >= '0' && peek() <= '7'; ++i)
                    value = value * 8 + static_cast<std::uint32_t>(m_text[m_at++] - '0');
                UnicodeText::append(out, value);
                continue;
            }
            switch (e) {
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case 'r': out.push_back('\r'); break;
            case 'a': out.push_back('\a'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'v': out.push_back('\v'); break;
            default: out.push_back(e); // \" \\ \' and any other character stand for themselves
            }
        }
    }

    std::string_view m_text;
    std::size_t m_at = 0;
    std::string m_problem;
};

} // namespace

std::optional<std::map<std::string, std::string>> NSStringsFile::parse(const NSData& data, NSError* error)
{
    std::string utf8;
    // The sizes are tested before the bytes are indexed. Without a mark the bytes are taken as
    // UTF-8 as they are.
    if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0xFE)
        utf8 = utf16ToUTF8(data, false);
    else if (data.size() >= 2 && data[0] == 0xFE && data[1] == 0xFF)
        utf8 = utf16ToUTF8(data, true);
    else if (data.size() >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        utf8.assign(data.begin() + 3, data.end());
    else
        utf8.assign(data.begin(), data.end());

    std::map<std::string, std::string> table;
    Parser parser(utf8);
    // On failure the entries read so far are dropped with the local table; on success the caller's
    // error is left untouched.
    if (!parser.parse(table)) {
        if (error)
            *error =
                NSError("NSCocoaErrorDomain", 3840, "Line " + std::to_string(parser.line()) + ": " + parser.problem());
        return std::nullopt;
    }
    return table;
}
