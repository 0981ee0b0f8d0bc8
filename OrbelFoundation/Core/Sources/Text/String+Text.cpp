/*
 * Edits, cuts and shortens text by character position although the text is stored as UTF-8 bytes.
 * The position-based operations build a Characters value, which finds the character boundaries
 * once, clamps positions and turns them into byte offsets for substr, insert or erase. Those
 * offsets fit only the text as it was when measured, so a removal measures first and changes the
 * text last. Trimming instead walks single code points, and merge joins whole strings without
 * measuring.
 */
#include "OrbelFoundation/Core/Sources/Text/String+Text.h"

#include "Platform/Foundation/NSCharacterSet.h"
#include "Platform/Foundation/UnicodeText.h"

#include <algorithm>

namespace {

// Its three characters are the 3 that reducedToLength subtracts; change both together.
constexpr std::string_view kMark = "...";

// Holds a view, not a copy, so the text must outlive it, and the boundaries go stale as soon as
// the text changes.
struct Characters {
    explicit Characters(std::string_view text) : text(text), bounds(UnicodeText::graphemeBoundaries(text)) {}

    // The boundaries include both ends of the text, one more than there are characters: "ab" has
    // 0, 1, 2 and so counts 2. The empty text must still have the single boundary 0.
    NSInteger count() const { return static_cast<NSInteger>(bounds.size()) - 1; }
    NSInteger clamped(NSInteger position) const { return std::clamp<NSInteger>(position, 0, count()); }
    StringIndex at(NSInteger position) const { return bounds[static_cast<std::size_t>(clamped(position))]; }
    std::string slice(NSInteger from, NSInteger to) const
    {
        const StringIndex begin = at(from);
        // Sizes are unsigned, so an end before the begin would wrap to a huge length; raising it
        // to begin gives the empty string.
        const StringIndex end = std::max(begin, at(to));
        return std::string(text.substr(begin, end - begin));
    }
    // The range's ends as character positions within 0...c, end never before start.
    std::pair<NSInteger, NSInteger> span(IntRange range) const
    {
        const NSInteger start = clamped(range.start);
        return {start, std::max(start, clamped(range.end))};
    }

    std::string_view text;
    std::vector<std::size_t> bounds;
};

// Removes the character at the position from the text the characters were read from.
Character removeCharacter(std::string& text, const Characters& characters, NSInteger index)
{
    // removeLastChar passes -1 for the empty text and leaves here with nothing erased.
    if (index < 0 || index >= characters.count())
        return {};
    const StringIndex begin = characters.at(index);
    const StringIndex end = characters.at(index + 1);
    // Copied out before the erase, which overwrites these bytes.
    Character removed = text.substr(begin, end - begin);
    text.erase(begin, end - begin);
    return removed;
}

// A text longer than length characters keeps `head` characters of its start and length - 3 - head
// of its end around the mark; below 3 only full stops fit.
template <class Head>
std::string reducedToLength(std::string_view text, NSInteger length, Head head)
{
    const Characters characters(text);
    const NSInteger c = characters.count();
    if (c <= length)
        return std::string(text);
    // Length 2 gives ".." and a negative length gives ""; the clamp keeps a negative number from
    // becoming a huge size.
    if (length < 3)
        return std::string(static_cast<std::size_t>(std::max<NSInteger>(length, 0)), '.');
    const NSInteger kept = head(length);
    // With "abcdefghij", length 8 and the middle form, kept is 3 and the tail is 8 - 3 - 3 = 2
    // characters, which gives "abc...ij".
    return characters.slice(0, kept) + std::string(kMark) + characters.slice(c - (length - 3 - kept), c);
}

} // namespace

NSInteger characterCount(std::string_view text)
{
    return static_cast<NSInteger>(UnicodeText::graphemeCount(text));
}

std::optional<Character> firstCharacter(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    const Characters characters(text);
    return characters.slice(0, 1);
}

std::optional<Character> lastCharacter(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    const Characters characters(text);
    return characters.slice(characters.count() - 1, characters.count());
}

std::string incremented(std::string_view text)
{
    const Characters characters(text);
    const NSInteger c = characters.count();
    // The suffix takes four characters, so five ensure at least one before it: " (1)" alone is not
    // counted up but becomes " (1) (1)".
    if (c >= 5) {
        const auto character = [&](NSInteger position) { return characters.slice(position, position + 1); };
        // In "Name (9)" c is 8, so the digit is at position 6, and the first 4 characters are kept
        // in front of the new " (10)".
        const std::optional<int> digit = toInt(character(c - 2));
        if (character(c - 4) == " " && character(c - 3) == "(" && digit && character(c - 1) == ")")
            return characters.slice(0, c - 4) + " (" + std::to_string(*digit + 1) + ")";
    }
    return std::string(text) + " (1)";
}

std::string trimmed(std::string_view text)
{
    const NSCharacterSet blanks = NSCharacterSet::whitespaceCharacterSet();
    // Start begins at the far end and end at 0, so a text that is empty or all blanks leaves them
    // crossed and gives "".
    std::size_t start = text.size();
    std::size_t end = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t begin = offset;
        // Decoding moves offset past the code point, which is why begin was saved first. For " a b
        // " start settles at 1 and end at 4, so the inner blank stays.
        if (!blanks.longCharacterIsMember(UnicodeText::decode(text, offset))) {
            start = std::min(start, begin);
            end = offset;
        }
    }
    if (start >= end)
        return {};
    return std::string(text.substr(start, end - start));
}

std::string decapitalized(std::string_view text)
{
    if (text.empty())
        return {};
    const Characters characters(text);
    const StringIndex firstEnd = characters.at(1);
    // Joined from two pieces instead of changed in place, because lowercasing can alter the number
    // of bytes.
    return UnicodeText::lowercased(text.substr(0, firstEnd)) + std::string(text.substr(firstEnd));
}

void insertChar(std::string& text, const Character& character, NSInteger index)
{
    text.insert(convertIntIndexToStringIndex(text, index), character);
}

StringIndex convertIntIndexToStringIndex(std::string_view text, NSInteger index)
{
    return Characters(text).at(index);
}

StringIndex convertEndIntIndexToStringIndex(std::string_view text, NSInteger index)
{
    const Characters characters(text);
    // The index is clamped before the subtraction, so an extreme value cannot overflow it; 2 from
    // the end of 5 characters is position 3.
    return characters.at(characters.count() - characters.clamped(index));
}

std::pair<StringIndex, StringIndex> convertRangeToStringRange(std::string_view text, IntRange range)
{
    const Characters characters(text);
    const auto [start, end] = characters.span(range);
    return {characters.at(start), characters.at(end)};
}

Character removeCharAtIntIndex(std::string& text, NSInteger index)
{
    return removeCharacter(text, Characters(text), index);
}

Character removeFirstChar(std::string& text)
{
    return removeCharAtIntIndex(text, 0);
}

Character removeLastChar(std::string& text)
{
    const Characters characters(text);
    return removeCharacter(text, characters, characters.count() - 1);
}

void removeIntRange(std::string& text, IntRange range)
{
    const auto [begin, end] = convertRangeToStringRange(text, range);
    text.erase(begin, end - begin);
}

std::string substringWithIntRange(std::string_view text, IntRange range)
{
    const Characters characters(text);
    const auto [start, end] = characters.span(range);
    return characters.slice(start, end);
}

std::string substringToIntIndex(std::string_view text, NSInteger index)
{
    return Characters(text).slice(0, index);
}

std::string substringFromIntIndex(std::string_view text, NSInteger index)
{
    const Characters characters(text);
    return characters.slice(index, characters.count());
}

std::string safeSubstringToIntIndex(std::string_view text, NSInteger index)
{
    // No extra check is needed, as slice already clamps the position.
    return substringToIntIndex(text, index);
}

std::string safeSubstringFromIntIndex(std::string_view text, NSInteger index)
{
    return substringFromIntIndex(text, index);
}

std::string reducedStringAtStartToLength(std::string_view text, NSInteger length)
{
    return reducedToLength(text, length, [](NSInteger) -> NSInteger { return 0; });
}

std::string reducedStringAtMiddleToLength(std::string_view text, NSInteger length)
{
    // Keeps the two sides even, or the start one character longer: length 7 keeps 2 and 2, length
    // 8 keeps 3 and 2. The smallest length passed in is 3, which gives 0.
    return reducedToLength(text, length, [](NSInteger total) { return total / 2 - 1; });
}

std::string reducedStringAtEndToLength(std::string_view text, NSInteger length)
{
    return reducedToLength(text, length, [](NSInteger total) { return total - 3; });
}

namespace OrbelFoundation {

std::string merge(const std::vector<std::string>& strings, std::string_view separator)
{
    std::string merged;
    for (std::size_t i = 0; i < strings.size(); ++i) {
        if (i > 0)
            merged.append(separator);
        merged.append(strings[i]);
    }
    return merged;
}

} // namespace OrbelFoundation
