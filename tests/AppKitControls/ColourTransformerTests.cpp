/*
 * Checks the conversion between hex strings and colours, first through the free functions and then
 * through the value transformer, which has its own answers for input of the wrong kind. The
 * transformer registry is shared by the process, so the registration test begins by requiring that
 * the name is free and ends by freeing it again.
 */
#include "OrbelAppKit/Core/Sources/Extensions/HexNSColorTransformer.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSColor+Hex.h"

#include <gtest/gtest.h>

namespace {

struct Components {
    CGFloat r, g, b, a;
};

// Reads all four channels at once, so that each can be compared within a tolerance.
Components componentsOf(const NSColor& color)
{
    Components c{};
    color.getRed(&c.r, &c.g, &c.b, &c.a);
    return c;
}

} // namespace

TEST(HexColour, ReadsTheFormsTheParserAcceptsAndNothingElse)
{
    struct Case {
        const char* text;
        bool parses;
        Components expected;
    };
    // Three digits are doubled, so f00 means FF0000. In the eight-digit form the last pair is
    // alpha: 80 is 128, hence 128 / 255. A missing hash, five digits and an empty string are
    // refused.
    const Case cases[] = {
        {"#FF0000", true, {1, 0, 0, 1}},
        {"#f00", true, {1, 0, 0, 1}},
        {"#FF000080", true, {1, 0, 0, 128.0 / 255}},
        {"#00ff00", true, {0, 1, 0, 1}},
        {"FF0000", false, {}},
        {"#FF000", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const NSColorRef color = NSColorFromHexString(c.text);
        // Checked in both directions: a refused text must give null, and a good one must not. The
        // refused cases then have no components to compare.
        ASSERT_EQ(color != nullptr, c.parses);
        if (!color)
            continue;
        const Components got = componentsOf(*color);
        EXPECT_NEAR(got.r, c.expected.r, 1e-9);
        EXPECT_NEAR(got.g, c.expected.g, 1e-9);
        EXPECT_NEAR(got.b, c.expected.b, 1e-9);
        EXPECT_NEAR(got.a, c.expected.a, 1e-9);
    }
}

TEST(HexColour, WritesSixDigitsForOpaqueColoursAndEightOtherwise)
{
    EXPECT_EQ(hexString(*NSColor::colorWithRed(0, 1, 0, 1)), "#00FF00");
    // Half of 255 is 127.5, which is written as 7F (127) and not as 80 (128).
    EXPECT_EQ(hexString(*NSColor::colorWithRed(1, 0, 0, 0.5)), "#FF00007F");
    // Gray colours have no red, green and blue of their own: their gray stands for all three.
    EXPECT_EQ(hexString(*NSColor::blackColor()), "#000000");
    EXPECT_EQ(hexString(*NSColor::whiteColor()), "#FFFFFF");
    EXPECT_EQ(hexString(*NSColor::clearColor()), "#00000000");
    // All four bytes must survive the way into fractions and back; losing one step in any channel
    // would show here.
    EXPECT_EQ(hexString(*NSColorFromHexString("#12AB34CD")), "#12AB34CD");
}

TEST(HexColourTransformer, TurnsStringsIntoColoursAndAnythingElseIntoBlack)
{
    HexNSColorTransformer transformer;
    const auto red = transformer.transformedValue("#FF0000").objectOfClass<NSColor>();
    ASSERT_TRUE(red);
    EXPECT_EQ(hexString(*red), "#FF0000");
    EXPECT_TRUE(transformer.transformedValue("red").isNull()) << "a string that does not parse gives nothing";
    // A null value and a number are not strings, so they give black, whereas a string that fails
    // to parse gives null.
    for (const NSObjectValue& other : {NSObjectValue(), NSObjectValue(3)}) {
        const auto black = transformer.transformedValue(other).objectOfClass<NSColor>();
        ASSERT_TRUE(black);
        EXPECT_EQ(hexString(*black), "#000000");
    }
}

TEST(HexColourTransformer, TransformsIntoColours)
{
    // The class it names is the class of what it gives.
    HexNSColorTransformer transformer;
    // The expected class name is taken from a real result, so the two cannot drift apart.
    const auto given = transformer.transformedValue("#336699").objectOfClass<NSColor>();
    ASSERT_TRUE(given);
    EXPECT_EQ(HexNSColorTransformer::transformedValueClass(), given->className());
    EXPECT_EQ(HexNSColorTransformer::transformedValueClass(), "NSColor");
}

TEST(HexColourTransformer, TurnsColoursBackIntoStringsAndAnythingElseIntoBlacksString)
{
    HexNSColorTransformer transformer;
    EXPECT_TRUE(transformer.allowsReverseTransformation());
    // The factory hands out a pointer to a const colour, and the cast removes the const for the
    // value to hold it.
    const NSObjectValue blue(std::const_pointer_cast<NSColor>(NSColor::colorWithRed(0, 0, 1, 1)));
    EXPECT_EQ(transformer.reverseTransformedValue(blue), NSObjectValue("#0000FF"));
    // Going back, only a colour object counts. A string is the wrong kind even when it is valid
    // hex, so it gives black's text.
    EXPECT_EQ(transformer.reverseTransformedValue("#0000FF"), NSObjectValue("#000000"));
    EXPECT_EQ(transformer.reverseTransformedValue(NSObjectValue()), NSObjectValue("#000000"));
}

TEST(HexColourTransformer, RegistersOnceAndLeavesAnEarlierRegistrationInPlace)
{
    // Fails if anything earlier in the same process has registered the name.
    ASSERT_FALSE(NSValueTransformer::valueTransformerForName("HexNSColorTransformer"));
    HexNSColorTransformer::registerIfNeeded();
    const auto first = NSValueTransformer::valueTransformerForName("HexNSColorTransformer");
    ASSERT_TRUE(std::dynamic_pointer_cast<HexNSColorTransformer>(first));
    HexNSColorTransformer::registerIfNeeded();
    // Comparing the pointers shows that the second call kept the first object and did not put an
    // equal one in its place.
    EXPECT_EQ(NSValueTransformer::valueTransformerForName("HexNSColorTransformer"), first);

    // A plain transformer of another class under the same name shows that registering looks at
    // whether the name is taken, not at what holds it.
    const auto someoneElses = std::make_shared<NSValueTransformer>();
    NSValueTransformer::setValueTransformer(someoneElses, "HexNSColorTransformer");
    HexNSColorTransformer::registerIfNeeded();
    EXPECT_EQ(NSValueTransformer::valueTransformerForName("HexNSColorTransformer"), someoneElses);
    // Setting null removes the entry and leaves the registry as this test found it.
    NSValueTransformer::setValueTransformer(nullptr, "HexNSColorTransformer");
    EXPECT_FALSE(NSValueTransformer::valueTransformerForName("HexNSColorTransformer"));
}
