/*
 * Finds the user-perceived characters of UTF-8 text, maps its case, and converts single code
 * points to and from UTF-8, with ICU supplying the Unicode rules. Boundaries are searched on the
 * UTF-8 bytes themselves, while case mapping goes through UTF-16, the form ICU's string functions
 * take, and back. The conversions and the fallback search share decode and append, so malformed
 * input turns into U+FFFD in one place. The one thing kept between calls is a break iterator per
 * thread, which is borrowed for a search and then detached from the text.
 */
#include "Platform/Foundation/UnicodeText.h"

#include <cstdint>
#include <memory>

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace UnicodeText {
namespace {

struct BreakIteratorCloser {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};
struct TextCloser {
    void operator()(UText* text) const { utext_close(text); }
};

// Opening a break iterator loads the rules: keep one per thread.
UBreakIterator* characterBreakIterator()
{
    // The initialiser runs once per thread, and a failed open is remembered as null: that thread
    // does not try again, and graphemeBoundaries then works without the iterator.
    thread_local std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* opened = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        if (U_FAILURE(status)) {
            ubrk_close(opened);
            opened = nullptr;
        }
        return std::unique_ptr<UBreakIterator, BreakIteratorCloser>(opened);
    }();
    return iterator.get();
}

bool isASCII(std::string_view text)
{
    // Reading the bytes as unsigned matters: where char is signed, a byte such as 0xC3 would be
    // negative and never reach 0x80.
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

std::u16string toUTF16(std::string_view text)
{
    std::u16string out;
    // An upper bound: a sequence of one to three bytes gives one UTF-16 unit, and four bytes give
    // two.
    out.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        const char32_t c = decode(text, offset);
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600 once 0x10000 is subtracted; its upper bits 0x3D give 0xD83D
            // and its lower ten bits 0x200 give 0xDE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string toUTF8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Only a high surrogate followed by a low one is joined. A lone surrogate goes to append
        // as it is and comes out as U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        append(out, c);
    }
    return out;
}

using CaseMapping = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

// Runs an ICU case mapping on a UTF-16 copy of the text. When ICU reports a failure other than a
// short buffer, the text comes back unchanged, so callers cannot tell that from text with nothing
// to map.
std::string mapped(std::string_view text, CaseMapping mapping)
{
    if (text.empty())
        return {};
    const std::u16string source = toUTF16(text);
    // A mapping can lengthen the text: twenty "ß" uppercase to forty units, more than the 28 given
    // here. ICU then reports the length it needs, and the second attempt runs with exactly that
    // size.
    std::u16string result(source.size() + 8, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Reset for each attempt, because ICU functions do nothing when handed a status that
        // already holds a failure.
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length =
            mapping(reinterpret_cast<UChar*>(result.data()), static_cast<int32_t>(result.size()),
                    reinterpret_cast<const UChar*>(source.data()), static_cast<int32_t>(source.size()), "", &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            result.assign(static_cast<std::size_t>(length), u'\0');
            continue;
        }
        // A result that fills the buffer exactly has no room for a terminator; ICU reports this as
        // a warning, which U_FAILURE does not count.
        if (U_FAILURE(status))
            return std::string(text);
        result.resize(static_cast<std::size_t>(length));
        return toUTF8(result);
    }
    return std::string(text);
}

} // namespace

std::vector<std::size_t> graphemeBoundaries(std::string_view text)
{
    std::vector<std::size_t> boundaries;
    boundaries.reserve(text.size() + 1);
    // This path needs no ICU and also serves the empty text. "a\r\nb" gives {0, 1, 3, 4}.
    if (isASCII(text)) {
        // In ASCII only CR LF joins two characters into one.
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (i > 0 && text[i] == '\n' && text[i - 1] == '\r')
                continue;
            boundaries.push_back(i);
        }
        boundaries.push_back(text.size());
        return boundaries;
    }

    // ICU reports break positions as int32_t, so the iterator is used only when the text's offsets
    // fit in one.
    UBreakIterator* iterator = text.size() <= INT32_MAX ? characterBreakIterator() : nullptr;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, TextCloser> utext(
        utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    // A failure from utext_openUTF8 stays in status and makes this call a no-op, so the one check
    // below covers both.
    if (iterator)
        ubrk_setUText(iterator, utext.get(), &status);
    if (!iterator || U_FAILURE(status)) {
        // Without ICU's rules, fall back to one character per code point.
        std::size_t offset = 0;
        while (offset < text.size()) {
            boundaries.push_back(offset);
            decode(text, offset);
        }
        boundaries.push_back(text.size());
        return boundaries;
    }
    // Over a UTF-8 UText the positions are byte offsets, so they can be stored without conversion.
    for (int32_t position = ubrk_first(iterator); position != UBRK_DONE; position = ubrk_next(iterator)) {
        const auto offset = static_cast<std::size_t>(position);
        if (boundaries.empty() || offset > boundaries.back())
            boundaries.push_back(offset);
    }
    // Leave no pointer into this text behind in the thread's iterator.
    static const UChar empty[1] = {0};
    // The iterator keeps the pointer it is given, which is why the empty array is static.
    UErrorCode ignored = U_ZERO_ERROR;
    ubrk_setText(iterator, empty, 0, &ignored);
    // Callers rely on the list starting at 0 and ending at the size, whatever the iterator
    // reported. This step also makes the list non-empty before back() is read.
    if (boundaries.empty() || boundaries.front() != 0)
        boundaries.insert(boundaries.begin(), 0);
    if (boundaries.back() != text.size())
        boundaries.push_back(text.size());
    return boundaries;
}

std::size_t graphemeCount(std::string_view text)
{
    // The last entry is the text's size, not a character. The list has at least one entry, so an
    // empty text gives 1 - 1 = 0.
    return graphemeBoundaries(text).size() - 1;
}

std::string lowercased(std::string_view text)
{
    return mapped(text, &u_strToLower);
}

std::string uppercased(std::string_view text)
{
    return mapped(text, &u_strToUpper);
}

// At or past the end it returns 0 and leaves offset alone. That looks the same as a real U+0000,
// so loops must test offset against the size themselves, as those here do.
char32_t decode(std::string_view text, std::size_t& offset)
{
    if (offset >= text.size())
        return 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t index = static_cast<int32_t>(offset);
    const int32_t length = static_cast<int32_t>(text.size());
    UChar32 c = 0;
    U8_NEXT_OR_FFFD(bytes, index, length, c);
    offset = static_cast<std::size_t>(index);
    return static_cast<char32_t>(c);
}

void append(std::string& text, char32_t codePoint)
{
    // Replaced before the length is chosen, so the branches below see only values that UTF-8 can
    // hold.
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        codePoint = 0xFFFD;
    if (codePoint < 0x80) {
        text.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        // U+20AC becomes E2 82 AC: the top four bits are 2, the middle six 0x02 and the low six
        // 0x2C.
        text.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        text.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        text.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

// One code point goes in and one comes out, so foldings that grow are not applied: "ß" stays "ß"
// instead of becoming "ss".
char32_t foldedCase(char32_t codePoint)
{
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(codePoint), U_FOLD_CASE_DEFAULT));
}

} // namespace UnicodeText
