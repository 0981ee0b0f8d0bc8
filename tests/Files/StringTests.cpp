/*
 * Checks the text helpers, which count in characters as a reader sees them (grapheme clusters),
 * while the strings hold UTF-8 bytes. Only the convert functions answer in byte offsets; the
 * others take and give whole characters. The sample texts below pack several code points into one
 * character, so a cut at the wrong place shows up as a wrong string. Indexes outside the text are
 * moved to the nearest end, or make a removal do nothing. The last test covers turning an NSError
 * into a thrown NSException.
 */
#include "OrbelFoundation/Core/Sources/Text/Character+Text.h"
#include "OrbelFoundation/Core/Sources/Text/NSException+Text.h"
#include "OrbelFoundation/Core/Sources/Text/NSString+Text.h"
#include "OrbelFoundation/Core/Sources/Text/String+Text.h"
#include "Platform/Foundation/UnicodeText.h"

#include <gtest/gtest.h>

namespace {

// Texts whose characters are more than one code point each.
const std::string eAcute = "e\xCC\x81"; // e + combining acute
// Regional indicators pair up from the start, so two of these flags in a row are four indicators
// but two characters.
const std::string flagFR = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"; // regional indicators F R
// The zero-width joiners bind the three emoji together: 18 bytes, one character.
const std::string family =
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"; // man ZWJ woman ZWJ girl
const std::string thumbsUpDark = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBF"; // thumbs up + skin tone
const std::string hangul = "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8"; // conjoining jamo: one syllable
const std::string devanagari = "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7"; // ka virama ssa

} // namespace

TEST(Text, CharacterCounts)
{
    struct Case {
        std::string text;
        NSInteger count;
    };
    // Malformed text is counted too, not refused: two stray bytes are two characters, while a
    // sequence cut short counts as one. The mixed text gives 3 + 1 + 1 + 1 + 1 = 7.
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"\r\n", 1},
        {"a\r\nb", 3},
        {eAcute, 1},
        {"e" + std::string("\xCC\x81\xCC\xA3"), 1}, // two combining marks
        {flagFR, 1},
        {flagFR + flagFR, 2},
        {family, 1},
        {thumbsUpDark, 1},
        {hangul, 1},
        {"caf" + eAcute + " " + family + "!", 7},
        {"\xC3\xA9", 1}, // precomposed
        {"\xFF\xFE"
         "a",
         3}, // malformed bytes: one character each
        {"\xE2\x82", 1}, // a truncated sequence
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(characterCount(c.text), c.count);
        // The boundaries include both 0 and the text's size, so the list has an entry even for an
        // empty text and front and back can be read.
        const auto bounds = UnicodeText::graphemeBoundaries(c.text);
        EXPECT_EQ(bounds.front(), 0u);
        EXPECT_EQ(bounds.back(), c.text.size());
        EXPECT_TRUE(std::is_sorted(bounds.begin(), bounds.end()));
    }
}

TEST(Text, FirstAndLastCharacters)
{
    EXPECT_EQ(firstCharacter(""), std::nullopt);
    EXPECT_EQ(lastCharacter(""), std::nullopt);
    EXPECT_EQ(firstCharacter(eAcute), eAcute);
    EXPECT_EQ(lastCharacter(eAcute), eAcute);
    EXPECT_EQ(firstCharacter(flagFR + "x"), flagFR);
    EXPECT_EQ(lastCharacter("x" + family), family);
    // A carriage return and its line feed are one character, so both come back together.
    EXPECT_EQ(lastCharacter("ab\r\n"), "\r\n");
}

TEST(Text, TrimmingAndDecapitalizing)
{
    EXPECT_EQ(trimmed("  \tabc \t "), "abc");
    EXPECT_EQ(trimmed(" abc\n"), "abc\n"); // line breaks stay
    EXPECT_EQ(trimmed("\nabc "), "\nabc");
    // The blank between the letters stays, as only the ends are trimmed. The literal is split
    // because "a" is a hexadecimal digit and would be read into the escape before it.
    EXPECT_EQ(trimmed("\xC2\xA0"
                      "a b\xE3\x80\x80"),
              "a b"); // no-break and ideographic spaces are Zs
    EXPECT_EQ(trimmed(" \t "), "");
    EXPECT_EQ(trimmed(""), "");

    EXPECT_EQ(decapitalized(""), "");
    EXPECT_EQ(decapitalized("Hello World"), "hello World");
    EXPECT_EQ(decapitalized("hello"), "hello");
    EXPECT_EQ(decapitalized("\xC3\x89t\xC3\xA9"), "\xC3\xA9t\xC3\xA9"); // Été -> été
    EXPECT_EQ(decapitalized("E\xCC\x81T\xC3\x89"), "e\xCC\x81T\xC3\x89"); // only the first character
    // The result can be longer than the text: the two bytes of the first letter become three.
    EXPECT_EQ(decapitalized("\xC4\xB0stanbul"), "i\xCC\x87stanbul"); // full lowercasing of İ
    EXPECT_EQ(decapitalized(family + "A"), family + "A");
}

TEST(Text, NumberingNames)
{
    // The number is raised only when a name ends in a space and one ASCII digit in parentheses,
    // with something in front. So (9) becomes (10), but (10) has two digits and gets a new " (1)"
    // after it.
    const std::pair<std::string, std::string> cases[] = {
        {"Untitled", "Untitled (1)"},
        {"Untitled (1)", "Untitled (2)"},
        {"Untitled (9)", "Untitled (10)"},
        {"Untitled (10)", "Untitled (10) (1)"},
        {"Clip (3)", "Clip (4)"},
        {"Clip(3)", "Clip(3) (1)"},
        {"", " (1)"},
        {" (3)", " (3) (1)"}, // four characters: always appended
        {"a (3)", "a (4)"},
        {"a (+)", "a (+) (1)"},
        {"a (\xD9\xA3)", "a (\xD9\xA3) (1)"}, // an Arabic-Indic digit is no digit here
        {"a (3\xCC\x81)", "a (3\xCC\x81) (1)"}, // nor a digit with a combining mark
        {family + " (1)", family + " (2)"},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(incremented(name), expected);
    }
}

TEST(Text, PositionsAndSubstrings)
{
    // The characters take 1, 3, 8 and 1 bytes, so the boundaries lie at 0, 1, 4, 12 and 13.
    const std::string text = "a" + eAcute + flagFR + "b"; // 4 characters
    ASSERT_EQ(characterCount(text), 4);
    EXPECT_EQ(convertIntIndexToStringIndex(text, 0), 0u);
    EXPECT_EQ(convertIntIndexToStringIndex(text, 2), 1 + eAcute.size());
    EXPECT_EQ(convertIntIndexToStringIndex(text, 4), text.size());
    // Counts back from the end: 0 is the end itself and 1 lies just before "b", at byte 12.
    EXPECT_EQ(convertEndIntIndexToStringIndex(text, 0), text.size());
    EXPECT_EQ(convertEndIntIndexToStringIndex(text, 1), text.size() - 1);
    // The upper limit is left out: characters 1 and 2 span bytes 1 to 12.
    EXPECT_EQ(convertRangeToStringRange(text, {1, 3}),
              std::make_pair(std::size_t(1), 1 + eAcute.size() + flagFR.size()));

    EXPECT_EQ(substringWithIntRange(text, {1, 3}), eAcute + flagFR);
    EXPECT_EQ(substringToIntIndex(text, 0), "");
    EXPECT_EQ(substringToIntIndex(text, 2), "a" + eAcute);
    EXPECT_EQ(substringFromIntIndex(text, 2), flagFR + "b");
    EXPECT_EQ(safeSubstringToIntIndex(text, 4), text);
    EXPECT_EQ(safeSubstringToIntIndex(text, 99), text);
    EXPECT_EQ(safeSubstringFromIntIndex(text, 4), "");
    EXPECT_EQ(safeSubstringFromIntIndex(text, 99), "");
    EXPECT_EQ(safeSubstringFromIntIndex(text, 3), "b");

    // Outside the limits: the nearest end, never a read outside the text.
    EXPECT_EQ(substringToIntIndex(text, -5), "");
    EXPECT_EQ(substringFromIntIndex(text, -5), text);
    // Limits in the wrong order give an empty text.
    EXPECT_EQ(substringWithIntRange(text, {3, 1}), "");
    EXPECT_EQ(substringWithIntRange(text, {-2, 99}), text);
    EXPECT_EQ(convertIntIndexToStringIndex(text, NSIntegerMax), text.size());
    // Counting back by the smallest integer cannot be done by plain subtraction, as the result
    // would not fit the word; the index has to be limited first.
    EXPECT_EQ(convertEndIntIndexToStringIndex(text, NSIntegerMin), text.size());
}

TEST(Text, InsertingAndRemoving)
{
    std::string text = "abc";
    // The removal changes the text in place and returns the whole character taken out.
    EXPECT_EQ(removeLastChar(text), "c");
    EXPECT_EQ(text, "ab");
    text = "abc";
    EXPECT_EQ(removeFirstChar(text), "a");
    EXPECT_EQ(text, "bc");

    text = "x" + family + eAcute;
    EXPECT_EQ(removeCharAtIntIndex(text, 1), family);
    EXPECT_EQ(text, "x" + eAcute);
    EXPECT_EQ(removeLastChar(text), eAcute);
    // Each index refers to the text as the previous insertion left it: flag x, then flag x !, and
    // last the accented e between flag and x.
    insertChar(text, flagFR, 0);
    insertChar(text, "!", 2);
    insertChar(text, eAcute, 1);
    EXPECT_EQ(text, flagFR + eAcute + "x!");
    removeIntRange(text, {1, 3});
    EXPECT_EQ(text, flagFR + "!");

    // Nothing to remove: nothing changes.
    std::string empty;
    EXPECT_EQ(removeFirstChar(empty), "");
    EXPECT_EQ(removeLastChar(empty), "");
    text = "ab";
    // Index 2 is the end of the text: a place to insert, but with no character to remove.
    EXPECT_EQ(removeCharAtIntIndex(text, 2), "");
    EXPECT_EQ(removeCharAtIntIndex(text, -1), "");
    removeIntRange(text, {2, 0});
    EXPECT_EQ(text, "ab");
    // Unlike a removal, an insertion past the end still happens, at the end.
    insertChar(text, "z", 99);
    EXPECT_EQ(text, "abz");
}

TEST(Text, Shortening)
{
    struct Case {
        std::string text;
        NSInteger length;
        std::string start;
        std::string middle;
        std::string end;
    };
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    // The length includes the three dots, so 10 leaves 7 letters. In the middle form an odd one
    // goes to the start: 4 before the dots and 3 after. At 3 only the mark is left.
    const Case cases[] = {
        {"abcdefgh", 5, "...gh", "a...h", "ab..."},
        {"abcdefgh", 6, "...fgh", "ab...h", "abc..."},
        {"abcdefgh", 8, "abcdefgh", "abcdefgh", "abcdefgh"},
        {"abcdefgh", 20, "abcdefgh", "abcdefgh", "abcdefgh"},
        {"abcdefgh", 3, "...", "...", "..."},
        {letters, 10, "...tuvwxyz", "abcd...xyz", "abcdefg..."},
        {letters, 11, "...stuvwxyz", "abcd...wxyz", "abcdefgh..."},
        {"a...b", 5, "a...b", "a...b", "a...b"}, // never changed when it fits, even with dots
        {eAcute + eAcute + flagFR + family + "xyz", 5, "...yz", eAcute + "...z", eAcute + eAcute + "..."},
        // Below 3 there is no room for the mark.
        {"abcdefgh", 2, "..", "..", ".."},
        {"abcdefgh", 0, "", "", ""},
        {"abcdefgh", -4, "", "", ""},
        {"", -1, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " to " + std::to_string(c.length));
        EXPECT_EQ(reducedStringAtStartToLength(c.text, c.length), c.start);
        EXPECT_EQ(reducedStringAtMiddleToLength(c.text, c.length), c.middle);
        EXPECT_EQ(reducedStringAtEndToLength(c.text, c.length), c.end);
    }

    // The layered text field lowers the length one by one until the text fits: each step is one
    // character shorter, down to nothing.
    const std::string text = "Un film " + family + " tr\xC3\xA8s long " + flagFR;
    const NSInteger count = characterCount(text);
    // The length is signed, which lets the loop run through 0 and then end at -1. The text mixes
    // characters of one and of many code points, so counting bytes or code points would miss the
    // expected length.
    for (NSInteger length = count; length >= 0; --length) {
        SCOPED_TRACE(length);
        EXPECT_EQ(characterCount(reducedStringAtStartToLength(text, length)), length);
        EXPECT_EQ(characterCount(reducedStringAtMiddleToLength(text, length)), length);
        EXPECT_EQ(characterCount(reducedStringAtEndToLength(text, length)), length);
    }
}

TEST(Text, MergingDigitsAndEmptiness)
{
    EXPECT_EQ(OrbelFoundation::merge({}, ", "), "");
    EXPECT_EQ(OrbelFoundation::merge({"a"}, ", "), "a");
    // Empty items keep their place, so two separators follow each other.
    EXPECT_EQ(OrbelFoundation::merge({"a", "", "c"}, ", "), "a, , c");
    EXPECT_EQ(OrbelFoundation::merge({"a", "b"}, ""), "ab");

    for (int digit = 0; digit <= 9; ++digit)
        EXPECT_EQ(toInt(std::to_string(digit)), digit);
    // Only a single ASCII digit is accepted. "12" has one character too many, and a 7 with a
    // combining mark is one character but no plain digit.
    for (const char* other : {"+", "a", "", "12", "\xD9\xA3", "7\xCC\x81", " "})
        EXPECT_EQ(toInt(other), std::nullopt) << other;

    EXPECT_TRUE(isEmpty(""));
    EXPECT_FALSE(isEmpty(" "));
}

TEST(Text, RaisingAnError)
{
    try {
        OrbelFoundation::raise("KadrixError", NSError("NSCocoaErrorDomain", 4, "The file doesn\xE2\x80\x99t exist."));
        // Reached only if nothing was thrown. An exception of another type passes the handler
        // below and is reported by GoogleTest as a failure.
        FAIL() << "raise returned";
    } catch (const NSException& exception) {
        EXPECT_EQ(exception.name(), "KadrixError");
        EXPECT_EQ(exception.reason(),
                  "Reason: Error Domain=NSCocoaErrorDomain Code=4 \"The file doesn\xE2\x80\x99t exist.\"");
    }
}
