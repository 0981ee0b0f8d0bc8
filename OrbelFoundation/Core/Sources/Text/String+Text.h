#pragma once

#include "OrbelFoundation/Core/Sources/Text/Character+Text.h"
#include "OrbelFoundation/Core/Sources/Text/IntRange.h"
#include "Platform/Foundation/NSObjCRuntime.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Text operations counted in user-perceived characters (extended grapheme clusters), never in
// bytes: positions run from 0 at the start of the text to its character count c.
//
// A position outside 0...c is taken as the nearest end, and a range whose end lies before its
// start as the empty range at its start; the removing operations answer "" and change nothing
// when there is no character to remove. Nothing here fails or reads outside the text.

// A position in the text's bytes (UTF-8), always at the start of a character or at the end.
using StringIndex = std::size_t;

NSInteger characterCount(std::string_view text);

// None for the empty text.
std::optional<Character> firstCharacter(std::string_view text);
std::optional<Character> lastCharacter(std::string_view text);

// "Name" gives "Name (1)", "Name (1)" gives "Name (2)", ..., "Name (9)" gives "Name (10)"; only a
// single digit is recognised, so "Name (10)" gives "Name (10) (1)".
std::string incremented(std::string_view text);

// Without leading and trailing blanks of the space separators (Unicode Zs) and tabs; line
// breaks stay.
std::string trimmed(std::string_view text);

// The first character in lowercase (full Unicode lowercasing, no language rules), the rest as it is.
std::string decapitalized(std::string_view text);

// Inserts the character before position index; index c appends.
void insertChar(std::string& text, const Character& character, NSInteger index);

// The byte position index characters after the start, or index characters before the end.
StringIndex convertIntIndexToStringIndex(std::string_view text, NSInteger index);
StringIndex convertEndIntIndexToStringIndex(std::string_view text, NSInteger index);
// The byte positions of the range's start and end.
std::pair<StringIndex, StringIndex> convertRangeToStringRange(std::string_view text, IntRange range);

Character removeCharAtIntIndex(std::string& text, NSInteger index);
Character removeFirstChar(std::string& text);
Character removeLastChar(std::string& text);
void removeIntRange(std::string& text, IntRange range);

std::string substringWithIntRange(std::string_view text, IntRange range);
// The first index characters.
std::string substringToIntIndex(std::string_view text, NSInteger index);
// From position index to the end.
std::string substringFromIntIndex(std::string_view text, NSInteger index);
// The whole text when index >= c.
std::string safeSubstringToIntIndex(std::string_view text, NSInteger index);
// The empty text when index >= c.
std::string safeSubstringFromIntIndex(std::string_view text, NSInteger index);

// A text of more than length characters shortened to exactly length characters, with the mark
// "..." (three full stops) at its start, in its middle or at its end; a text of at most length
// characters comes back unchanged. Below 3 there is no room for the mark: the answer is length
// full stops ("" for 0 or less), so each step down in length still shortens it by one.
std::string reducedStringAtStartToLength(std::string_view text, NSInteger length);
std::string reducedStringAtMiddleToLength(std::string_view text, NSInteger length);
std::string reducedStringAtEndToLength(std::string_view text, NSInteger length);

namespace OrbelFoundation {

// The texts in order with the separator between each two neighbours; "" for an empty list.
std::string merge(const std::vector<std::string>& strings, std::string_view separator);

} // namespace OrbelFoundation
