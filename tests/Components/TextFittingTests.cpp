/*
 * Checks the attribute dictionaries made from a font, colour and alignment, and the shortening of
 * text to a width with "..." at the start, middle or end. Expected widths are measured with the
 * same attributes as the text under test, so no check rests on a fixed width of some font. Each
 * width-driven function is paired with one that cuts plain text to a number of characters, and the
 * second serves as the yardstick for the first. Lengths are counted in characters as a reader sees
 * them, not in bytes or UTF-16 units.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSAttributedString+Fitting.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSParagraphStyle+Alignment.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSTextAttributes.h"
#include "OrbelFoundation/Core/Sources/Text/String+Text.h"
#include "Platform/Foundation/UnicodeText.h"
#include "Platform/QuartzCore/CATextLayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Colour and alignment are left out, so the font alone decides the measured width.
NSAttributeDictionary font(CGFloat size)
{
    return NSTextAttributes(std::string("Helvetica"), size, nullptr, std::nullopt).dictionary();
}

// The default size has to match the font(13) of the strings under test; with another size the
// comparisons would mean nothing.
CGFloat widthOf(const std::string& text, CGFloat size = 13)
{
    return NSAttributedString(text, font(size)).size().width;
}

using Reduce = void (*)(NSMutableAttributedString&, CGFloat);
using ReduceText = std::string (*)(std::string_view, NSInteger);

// One place to cut, in both forms: reduce changes the attributed string in place until it fits a
// width, while reduceText returns plain text cut to a character count that includes the three
// dots.
struct Variant {
    const char* name;
    Reduce reduce;
    ReduceText reduceText;
};

const std::vector<Variant> variants = {
    {"start", reduceAtStartToWidth, reducedStringAtStartToLength},
    {"middle", reduceAtMiddleToWidth, reducedStringAtMiddleToLength},
    {"end", reduceAtEndToWidth, reducedStringAtEndToLength},
};

} // namespace

TEST(TextAttributes, DictionaryHoldsWhatIsGiven)
{
    // Neither a font name nor a colour nor an alignment: the dictionary then has no entries for
    // the last two, and the font falls back to the system font at the given size.
    const NSTextAttributes plain(std::nullopt, 11, nullptr, std::nullopt);
    const NSAttributeDictionary only = plain.dictionary();
    ASSERT_EQ(only.size(), 1u);
    const auto systemFont = std::get<CTFontRef>(only.at(NSFontAttributeName));
    EXPECT_EQ(systemFont->name(), NSSystemFontName);
    EXPECT_EQ(systemFont->size(), 11);

    const NSTextAttributes full(std::string("Helvetica-Bold"), 20, NSColor::blackColor(), NSTextAlignment::Center);
    const NSAttributeDictionary all = full.dictionary();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(std::get<CTFontRef>(all.at(NSFontAttributeName))->name(), "Helvetica-Bold");
    // std::get throws when the variant holds another type, so these lines also check that colour
    // and paragraph style are stored as Core Graphics and Core Text types.
    EXPECT_TRUE(std::get<CGColorRef>(all.at(NSForegroundColorAttributeName)));
    EXPECT_EQ(std::get<CTParagraphStyleRef>(all.at(NSParagraphStyleAttributeName))->alignment, kCTTextAlignmentCenter);
}

TEST(TextAttributes, UnknownFontFallsBackToSystemFontOfSameSize)
{
    // Only the family is replaced; the size asked for, 17, has to survive the fallback.
    const NSTextAttributes attributes(std::string("NoSuchFamilyAnywhere"), 17, nullptr, std::nullopt);
    const NSFontRef found = attributes.font();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name(), NSSystemFontName);
    EXPECT_EQ(found->size(), 17);
}

TEST(TextAttributes, NothingIsCached)
{
    NSTextAttributes attributes(std::nullopt, 10, nullptr, NSTextAlignment::Right);
    // A dictionary is a snapshot: it keeps size 10 after the size is set to 30, while the next
    // call builds one with 30. The paragraph style is likewise made anew on each call, so two
    // calls give two objects.
    const NSAttributeDictionary before = attributes.dictionary();
    attributes.setFontSize(30);
    EXPECT_EQ(std::get<CTFontRef>(attributes.dictionary().at(NSFontAttributeName))->size(), 30);
    EXPECT_EQ(std::get<CTFontRef>(before.at(NSFontAttributeName))->size(), 10);
    EXPECT_NE(attributes.paragraphStyle(), attributes.paragraphStyle());
}

TEST(TextAttributes, LayerAlignmentModes)
{
    // The values 5 and -1 lie outside the five alignments and fall back to left.
    const std::vector<std::pair<long, std::string>> cases = {
        {0, kCAAlignmentLeft},    {1, kCAAlignmentRight}, {2, kCAAlignmentCenter}, {3, kCAAlignmentJustified},
        {4, kCAAlignmentNatural}, {5, kCAAlignmentLeft},  {-1, kCAAlignmentLeft},
    };
    for (const auto& [raw, mode] : cases)
        EXPECT_EQ(caalignment(static_cast<NSTextAlignment>(raw)), mode) << raw;
}

TEST(TextFitting, TextThatFitsIsUntouched)
{
    const std::string text = "Holiday movie.mov";
    const CGFloat exact = widthOf(text);
    // With a width of zero the checks below would pass without proving anything.
    ASSERT_GT(exact, 0);
    for (const Variant& variant : variants) {
        for (CGFloat width : {exact, exact + 50}) {
            NSMutableAttributedString string(text, font(13));
            string.appendString(" (2)", font(9));
            const CGFloat whole = string.size().width;
            // The width of the first part alone leaves out the suffix, so the limit is raised to
            // at least the whole. In the first round it equals the text's own width, which must
            // still count as fitting.
            variant.reduce(string, std::max(width, whole));
            EXPECT_EQ(string.string(), text + " (2)") << variant.name;
            // Both runs are still there; a cut text would come back as a single run.
            EXPECT_EQ(string.runCount(), 2u) << variant.name;
        }
    }
}

TEST(TextFitting, TooWideTextIsCutToTheLongestFittingForm)
{
    const std::string text = "A rather long title of a holiday movie.mov";
    const CGFloat width = widthOf(text) * 0.5;
    for (const Variant& variant : variants) {
        NSMutableAttributedString string(text, font(13));
        variant.reduce(string, width);
        const std::string shown = string.string();
        EXPECT_LE(string.size().width, width) << variant.name;
        // One character more would not have fitted: the loop stops at the first fit.
        const auto length = static_cast<NSInteger>(UnicodeText::graphemeCount(shown));
        // The dots count towards the length, so length + 1 keeps one more character of the text.
        // That form must be too wide, or the cut went further than needed.
        EXPECT_GT(widthOf(variant.reduceText(text, length + 1)), width) << variant.name;
        EXPECT_EQ(shown, variant.reduceText(text, length)) << variant.name;
        EXPECT_NE(shown.find("..."), std::string::npos) << variant.name;
    }
    NSMutableAttributedString end(text, font(13));
    reduceAtEndToWidth(end, width);
    // The text is plain ASCII, so these byte positions are character positions too.
    EXPECT_EQ(end.string().substr(0, 8), "A rather");
    EXPECT_EQ(end.string().substr(end.string().size() - 3), "...");
    NSMutableAttributedString start(text, font(13));
    reduceAtStartToWidth(start, width);
    EXPECT_EQ(start.string().substr(0, 3), "...");
    EXPECT_EQ(start.string().substr(start.string().size() - 4), ".mov");
}

// The loop's ends: it stops at three characters, and never cuts a shorter text.
TEST(TextFitting, ShorteningEndsWhenNothingFits)
{
    struct Case {
        std::string text;
        CGFloat width;
        std::string expected;
    };
    // "abcd" has four characters and can shrink to the three dots, where the loop stops although
    // they don't fit a width of 0. "abc" already has three and stays whole, as does the empty text
    // under a negative width.
    const std::vector<Case> cases = {
        {"Holiday movie", 0, "..."},
        {"Holiday movie", 1, "..."},
        {"abcd", 0, "..."},
        {"abc", 0, "abc"},
        {"ab", 0, "ab"},
        {"a", 0, "a"},
        {"", 0, ""},
        {"", -5, ""},
    };
    for (const Case& c : cases) {
        for (const Variant& variant : variants) {
            NSMutableAttributedString string(c.text, font(13));
            variant.reduce(string, c.width);
            EXPECT_EQ(string.string(), c.expected) << variant.name << " '" << c.text << "'";
        }
    }
}

TEST(TextFitting, TextsLongerInCodeUnitsThanInCharacters)
{
    // Each of these is two UTF-16 units (outside the basic plane) or composed of two marks.
    const std::string text = "\U0001F3AC\U0001F3AC\U0001F3AC\U0001F3AC\U0001F3ACe\u0301e\u0301e\u0301 clips";
    // The text has 14 characters, five pictures, three accented letters and six plain ones, but 22
    // UTF-16 units. A cut counted in units could split a pair or part a letter from its accent.
    const CGFloat width = widthOf(text) * 0.5;
    NSMutableAttributedString string(text, font(13));
    reduceAtEndToWidth(string, width);
    const std::string shown = string.string();
    EXPECT_LE(string.size().width, width);
    EXPECT_EQ(shown, reducedStringAtEndToLength(text, static_cast<NSInteger>(UnicodeText::graphemeCount(shown))));
    // Nothing fits: the loop still ends.
    NSMutableAttributedString tiny("\U0001F3AC\U0001F3AC", font(13));
    // Two characters are below the limit of three, so the text stays whole. Counted as four UTF-16
    // units it would have been replaced by the dots.
    reduceAtEndToWidth(tiny, 0);
    EXPECT_EQ(tiny.string(), "\U0001F3AC\U0001F3AC");
}

TEST(TextFitting, CutTextTakesItsFirstCharactersAttributes)
{
    NSMutableAttributedString string("Bold start", font(20));
    string.appendString(" and a small long ending", font(8));
    // The limit is worked out from the mixed text before the cut. The result takes size 20
    // throughout, so the part that was at size 8 no longer has its own run.
    reduceAtEndToWidth(string, string.size().width * 0.6);
    EXPECT_EQ(string.runCount(), 1u);
    EXPECT_EQ(std::get<CTFontRef>(string.attributesAtIndex(0).at(NSFontAttributeName))->size(), 20);
}

TEST(TextFitting, CopiesLeaveTheReceiverAlone)
{
    const NSAttributedString original("Some fairly long text to cut", font(13));
    const CGFloat width = original.size().width * 0.5;
    // Each call gets the same const original and returns its own string, so a cut made by one
    // cannot show in the next.
    const NSMutableAttributedString copies[] = {stringByReducingAtStartToWidth(original, width),
                                                stringByReducingAtMiddleToWidth(original, width),
                                                stringByReducingAtEndToWidth(original, width)};
    for (const auto& copy : copies)
        EXPECT_LE(copy.size().width, width);
    EXPECT_EQ(original.string(), "Some fairly long text to cut");
    EXPECT_TRUE(isEmpty(NSAttributedString()));
    EXPECT_FALSE(isEmpty(original));
}
