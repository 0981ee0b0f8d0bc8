#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Unicode services for UTF-8 texts, on ICU. Texts are std::string in UTF-8 throughout the
// system; a malformed byte reads as U+FFFD and stays one character of its own.
namespace UnicodeText {

// The byte offsets where user-perceived characters (extended grapheme clusters) begin,
// followed by the text's size: {0, ..., size}. An empty text answers {0}.
std::vector<std::size_t> graphemeBoundaries(std::string_view text);

// The number of user-perceived characters.
std::size_t graphemeCount(std::string_view text);

// Full Unicode case mappings, not tailored to any language ("İ" lowercases to "i̇").
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);

// Reads the code point at offset and moves offset past it.
char32_t decode(std::string_view text, std::size_t& offset);
// Appends a code point as UTF-8 (surrogates and values above U+10FFFF as U+FFFD).
void append(std::string& text, char32_t codePoint);

// The simple case folding of one code point, as case-insensitive comparisons use it.
char32_t foldedCase(char32_t codePoint);

} // namespace UnicodeText
