/*
 * Holds the property list reader and writer to the same set of values, from both directions.
 * Tables of XML fragments go through the strict reader, which must refuse a damaged list, and the
 * salvaging reader, which must keep the rest and count what it altered. Tables of values go
 * through the validity checks and the writer, which must agree. What is accepted is then written
 * and read again to compare the results. Random lists and randomly damaged XML repeat these checks
 * on inputs no table names, with fixed seeds.
 */
#include "Platform/Foundation/NSPropertyListSerialization.h"

#include <QByteArray>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

// Reading and writing speak one language: what is read is written back to the same value, what
// is written is read back, and what one refuses the other refuses too.

using namespace std::literals;

namespace {

// Copies by the view's length, not up to a terminator, so a NUL inside the text stays part of the
// data.
NSData dataOfText(std::string_view text)
{
    return NSData(text.begin(), text.end());
}

// Inserts the value as raw markup with no escaping, so a case can put malformed references or
// stray bytes exactly where it wants them.
std::string listOf(std::string_view value)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + std::string(value) + "</plist>";
}

// `arrays` arrays one inside the other, the innermost empty or holding `inner`.
NSObjectValue nestedArrays(int arrays, std::optional<NSObjectValue> inner = std::nullopt)
{
    NSObjectValue value = inner ? NSObjectValue(NSArray{*inner}) : NSObjectValue(NSArray{});
    // Starts at 1 because the innermost array already counts: 3 gives two wraps around `[]`, that
    // is `[[[]]]`.
    for (int i = 1; i < arrays; ++i)
        value = NSArray{value};
    return value;
}

bool isWellFormedXML(const NSData& data)
{
    // Qt's reader serves as a second opinion that knows nothing of the code under test. The
    // explicit length keeps NUL bytes in the input.
    QXmlStreamReader reader(QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())));
    // An error also makes atEnd() true, so the loop ends on malformed input and hasError() tells
    // the two endings apart.
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

// The value is written, as well-formed XML, and read back exactly.
void expectWrittenAndReadBack(const NSObjectValue& value)
{
    NSError error;
    const auto written = NSPropertyListSerialization::dataWithPropertyList(value, &error);
    // A failed ASSERT leaves only this function; the calling test goes on with its next line.
    ASSERT_TRUE(written) << error.localizedDescription;
    EXPECT_TRUE(isWellFormedXML(*written));
    const auto back = NSPropertyListSerialization::propertyListWithData(*written);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, value);
}

} // namespace

TEST(NSPropertyListSerializationLanguage, AStringIsReadOnlyWhenItCanBeWrittenBack)
{
    struct Case {
        std::string name;
        std::string content; // of a <string> or a <key>, as it stands in the file
        std::optional<std::string> text; // what is read when the content is text
        std::string bytes; // otherwise, the bytes it holds
    };
    // Some literals are split in two because a hex escape swallows every hex digit after it:
    // `\xbe` followed directly by `b` would be one escape. The `s` suffix keeps the characters
    // after an embedded NUL.
    std::vector<Case> cases = {
        {"plain", "abc", "abc", {}},
        {"markup as references", "&lt;&amp;&gt;&quot;&apos;", "<&>\"'", {}},
        {"tab, line feed and carriage return as references", "&#9;&#10;&#13;", "\t\n\r", {}},
        {"DEL and the C1 controls, which XML allows", "\x7f\xc2\x80\xc2\x9f", "\x7f\xc2\x80\xc2\x9f", {}},
        {"non-characters other than U+FFFE and U+FFFF, raw",
         "\xef\xb7\x90\xf0\x9f\xbf\xbe",
         "\xef\xb7\x90\xf0\x9f\xbf\xbe",
         {}},
        {"non-characters other than U+FFFE and U+FFFF, as references",
         "&#xFDD0;&#x1FFFE;",
         "\xef\xb7\x90\xf0\x9f\xbf\xbe",
         {}},
        {"the last character, as a reference", "&#x10FFFF;", "\xf4\x8f\xbf\xbf", {}},
        {"a Latin-1 byte", "caf\xe9", std::nullopt, "caf\xe9"},
        {"a cut sequence", "\xe2\x82", std::nullopt, "\xe2\x82"},
        {"an overlong form", "\xc0\xaf", std::nullopt, "\xc0\xaf"},
        {"a stray continuation byte", "a\x80", std::nullopt, "a\x80"},
        {"beyond U+10FFFF, raw", "\xf4\x90\x80\x80", std::nullopt, "\xf4\x90\x80\x80"},
        {"a surrogate, raw", "\xed\xa0\x80", std::nullopt, "\xed\xa0\x80"},
        {"a surrogate, as a reference", "&#xDFFF;", std::nullopt, "\xed\xbf\xbf"},
        {"U+FFFE, raw", "a\xef\xbf\xbe", std::nullopt, "a\xef\xbf\xbe"},
        {"U+FFFE, as a reference", "a&#xFFFE;b", std::nullopt,
         "a\xef\xbf\xbe"
         "b"},
        {"U+FFFF, as a reference", "&#65535;", std::nullopt, "\xef\xbf\xbf"},
        {"a NUL, raw", "a\0b"s, std::nullopt, "a\0b"s},
        {"a NUL, as a reference", "a&#0;b", std::nullopt, "a\0b"s},
        {"a control character in a CDATA section", "<![CDATA[a\x01]]>", std::nullopt, "a\x01"},
    };
    // XML 1.0 allows only tab, line feed and carriage return below 0x20. The other 28 controls
    // from 1 to 31 each add two cases, the raw byte and a numeric reference to it, and both must
    // salvage to the same bytes.
    for (std::uint32_t control = 1; control < 0x20; ++control) {
        if (control == '\t' || control == '\n' || control == '\r')
            continue;
        const std::string byte(1, static_cast<char>(control));
        cases.push_back(
            {"control character " + std::to_string(control) + ", raw", "a" + byte, std::nullopt, "a" + byte});
        cases.push_back({"control character " + std::to_string(control) + ", as a reference",
                         "a&#" + std::to_string(control) + ";", std::nullopt, "a" + byte});
    }

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NSData asValue = dataOfText(listOf("<array><string>" + c.content + "</string></array>"));
        const NSData asKey = dataOfText(listOf("<dict><key>" + c.content + "</key><true/></dict>"));
        const auto value = NSPropertyListSerialization::propertyListWithData(asValue);
        const auto key = NSPropertyListSerialization::propertyListWithData(asKey);
        // A start value that no check expects, so the later 0 or 1 must have been set by the call.
        std::size_t valueAltered = 99, keyAltered = 99;
        const auto salvagedValue = NSPropertyListSerialization::propertyListSalvagedFromData(
            asValue, std::numeric_limits<std::size_t>::max(), valueAltered);
        const auto salvagedKey = NSPropertyListSerialization::propertyListSalvagedFromData(
            asKey, std::numeric_limits<std::size_t>::max(), keyAltered);
        ASSERT_TRUE(salvagedValue && salvagedKey);
        if (c.text) {
            EXPECT_TRUE(NSPropertyListSerialization::isValidString(*c.text));
            ASSERT_TRUE(value && key);
            EXPECT_EQ(*value, NSObjectValue(NSArray{*c.text}));
            EXPECT_EQ(*key, NSObjectValue(NSDictionary{{*c.text, true}}));
            EXPECT_EQ(*salvagedValue, *value);
            EXPECT_EQ(*salvagedKey, *key);
            EXPECT_EQ(valueAltered, 0u);
            EXPECT_EQ(keyAltered, 0u);
            expectWrittenAndReadBack(*value);
            expectWrittenAndReadBack(*key);
        } else {
            EXPECT_FALSE(NSPropertyListSerialization::isValidString(c.bytes));
            EXPECT_FALSE(value);
            EXPECT_FALSE(key);
            // Salvaged: the string's bytes as data; a key that is not text goes with its value.
            EXPECT_EQ(*salvagedValue, NSObjectValue(NSArray{NSData(c.bytes.begin(), c.bytes.end())}));
            EXPECT_EQ(*salvagedKey, NSObjectValue(NSDictionary{}));
            EXPECT_EQ(valueAltered, 1u);
            EXPECT_EQ(keyAltered, 1u);
            expectWrittenAndReadBack(*salvagedValue);
            // And the writer refuses it, as a string and as a key.
            EXPECT_FALSE(NSPropertyListSerialization::dataWithPropertyList(NSArray{c.bytes}));
            EXPECT_FALSE(NSPropertyListSerialization::dataWithPropertyList(NSDictionary{{c.bytes, true}}));
        }
    }
    // Each piece is text on its own or not at all: the two halves of "é" in two pieces are not.
    std::size_t altered = 0;
    const NSData split = dataOfText(listOf("<string>\xc3<![CDATA[\xa9]]></string>"));
    EXPECT_FALSE(NSPropertyListSerialization::propertyListWithData(split));
    // Here the root itself is salvaged as data, holding the bytes of both pieces joined in order.
    EXPECT_EQ(NSPropertyListSerialization::propertyListSalvagedFromData(split, 100, altered),
              NSObjectValue(NSData{0xc3, 0xa9}));
}

TEST(NSPropertyListSerializationLanguage, ASalvagingReaderLeavesOutWhatItCannotRead)
{
    struct Case {
        const char* name;
        std::string_view element;
    };
    const Case cases[] = {
        {"an unknown entity", "<string>&nbsp;</string>"},
        {"a reference beyond U+10FFFF", "<string>&#x110000;</string>"},
        {"a reference without its end", "<string>a &amp b</string>"},
        {"an integer beyond 64 bits", "<integer>99999999999999999999</integer>"},
        {"an integer with letters", "<integer>12abc</integer>"},
        {"a real beyond the doubles", "<real>1e999</real>"},
        {"an impossible date", "<date>2023-02-30T00:00:00Z</date>"},
        {"a date beyond four-digit years", "<date>10000-01-01T00:00:00Z</date>"},
        {"invalid base64", "<data>!!!!</data>"},
        {"a boolean with text", "<true>yes</true>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each element sits beside a good neighbour, so the test shows that only the bad one is
        // lost. In the dictionary its key goes too, yet the pair counts as one alteration.
        const std::string inArray = listOf("<array><integer>1</integer>" + std::string(c.element) + "</array>");
        const std::string inDictionary =
            listOf("<dict><key>kept</key><integer>1</integer><key>x</key>" + std::string(c.element) + "</dict>");
        EXPECT_FALSE(NSPropertyListSerialization::propertyListWithData(dataOfText(inArray)));
        EXPECT_FALSE(NSPropertyListSerialization::propertyListWithData(dataOfText(inDictionary)));
        std::size_t altered = 0;
        EXPECT_EQ(NSPropertyListSerialization::propertyListSalvagedFromData(
                      dataOfText(inArray), std::numeric_limits<std::size_t>::max(), altered),
                  NSObjectValue(NSArray{1}));
        EXPECT_EQ(altered, 1u);
        EXPECT_EQ(NSPropertyListSerialization::propertyListSalvagedFromData(
                      dataOfText(inDictionary), std::numeric_limits<std::size_t>::max(), altered),
                  NSObjectValue(NSDictionary{{"kept", 1}}));
        // Still 1 although the same variable came in holding 1, so the call sets the count and
        // does not add to it.
        EXPECT_EQ(altered, 1u);
    }
    // A key given twice: the first value stays.
    std::size_t altered = 0;
    EXPECT_EQ(NSPropertyListSerialization::propertyListSalvagedFromData(
                  dataOfText(listOf("<dict><key>a</key><true/><key>a</key><false/></dict>")),
                  std::numeric_limits<std::size_t>::max(), altered),
              NSObjectValue(NSDictionary{{"a", true}}));
    EXPECT_EQ(altered, 1u);

    // What is not XML, or not a list we read, stays unreadable.
    std::string tooDeep;
    for (int i = 0; i <= NSPropertyListSerialization::maximumDepth; ++i)
        tooDeep += "<array>";
    // Salvage works on single elements. A list whose structure is broken, or whose root cannot be
    // read, has nothing to hang the rest on and yields no value but an error message.
    const std::string broken[] = {
        listOf(tooDeep),
        listOf("<array><integer>1</integer>"),
        listOf("<array><unknown/></array>"),
        listOf("<array>text between elements</array>"),
        listOf("<string>&nbsp;</string>"), // the root itself
        "",
    };
    for (const auto& text : broken) {
        SCOPED_TRACE(text);
        NSError error;
        EXPECT_FALSE(NSPropertyListSerialization::propertyListSalvagedFromData(
            dataOfText(text), std::numeric_limits<std::size_t>::max(), altered, &error));
        EXPECT_FALSE(error.localizedDescription.empty());
    }
}

TEST(NSPropertyListSerializationLanguage, TheWriterRefusesWhatTheReaderRefuses)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        NSObjectValue value;
        int depth; // where the value is placed in the list
        bool written;
    };
    // The limit of 128 counts containers, arrays and dictionaries alike, including those around
    // the value. A leaf takes no level, so 1 inside 128 arrays is written, while an empty
    // dictionary there is the 129th container and is refused. NaN and infinity are accepted as
    // reals but not as dates.
    const Case cases[] = {
        {"128 nested arrays at the root", nestedArrays(128), 0, true},
        {"129 nested arrays at the root", nestedArrays(129), 0, false},
        {"127 nested arrays in a dictionary at the root", nestedArrays(127), 1, true},
        {"128 nested arrays in a dictionary at the root", nestedArrays(128), 1, false},
        {"a leaf inside 128 nested arrays", nestedArrays(128, 1), 0, true},
        {"a dictionary inside 127 nested arrays", nestedArrays(127, NSDictionary{}), 0, true},
        {"a dictionary inside 128 nested arrays", nestedArrays(128, NSDictionary{}), 0, false},
        {"a date that is not a number", NSDate::dateWithTimeIntervalSinceReferenceDate(nan), 0, false},
        {"a date at the end of time", NSDate::dateWithTimeIntervalSinceReferenceDate(infinity), 0, false},
        {"a date beyond four-digit years, kept within them", NSDate::dateWithTimeIntervalSinceReferenceDate(1e15), 0,
         true},
        {"reals that are no numbers", NSArray{nan, infinity, -infinity, -0.0}, 0, true},
        {"the integers at the ends",
         NSArray{std::numeric_limits<NSInteger>::min(), std::numeric_limits<NSInteger>::max()}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NSObjectValue placed = c.value;
        for (int level = 0; level < c.depth; ++level)
            placed = NSDictionary{{"key", placed}};
        // The value judged alone at its depth must get the same answer as the whole list judged
        // from its root: 128 arrays at depth 1 and a dictionary around 128 arrays are both
        // refused.
        EXPECT_EQ(NSPropertyListSerialization::isValidPropertyList(c.value, c.depth), c.written);
        EXPECT_EQ(NSPropertyListSerialization::isValidPropertyList(placed), c.written);
        NSError error;
        const auto data = NSPropertyListSerialization::dataWithPropertyList(placed, &error);
        ASSERT_EQ(data.has_value(), c.written);
        if (!data) {
            EXPECT_EQ(error.code, NSPropertyListSerialization::writeInvalidError);
            EXPECT_FALSE(error.localizedDescription.empty());
            continue;
        }
        // Read back as it was, or, for a date, as the format keeps it.
        const auto back = NSPropertyListSerialization::propertyListWithData(*data);
        ASSERT_TRUE(back);
        // The row with NaN passes through this comparison, so NSObjectValue has to treat two NaN
        // reals as equal. Plain doubles compared with == would not be.
        if (!c.value.date()) {
            EXPECT_EQ(*back, placed);
        }
        // A second writing must give the same bytes, which also covers the clamped date that skips
        // the comparison above.
        EXPECT_EQ(NSPropertyListSerialization::dataWithPropertyList(*back), data);
    }
    NSError error;
    EXPECT_FALSE(NSPropertyListSerialization::dataWithPropertyList(NSArray{NSNull()}, &error));
    // A value of a kind the format lacks has its own code; the refusals in the table above are of
    // supported kinds with unsupported content or depth.
    EXPECT_EQ(error.code, NSPropertyListSerialization::writeKindError);
}

namespace {

// Random values of every kind, strings drawn from awkward pieces: text and bytes that are not.
class RandomPropertyList {
public:
    // The generator is the only state, so each call advances it and the values depend on the order
    // of calls. A distribution's output is left to the standard library, so one seed may give
    // other lists on another platform.
    explicit RandomPropertyList(unsigned seed) : m_random(seed) {}

    NSObjectValue value(int depth)
    {
        // Cases 7 and 8 recurse and are drawn only while depth is below 4; from there on the draw
        // is from 0 to 6, which ends the recursion.
        switch (pick(depth < 4 ? 9 : 7)) {
        case 0: return pick(2) == 0;
        case 1: {
            const NSInteger integers[] = {0, -1, 42, std::numeric_limits<NSInteger>::min(),
                                          std::numeric_limits<NSInteger>::max()};
            return integers[pick(5)];
        }
        case 2: {
            const double reals[] = {0.1,
                                    -0.0,
                                    1e308,
                                    5e-324,
                                    std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity(),
                                    -2.5};
            return reals[pick(7)];
        }
        case 3: return string();
        case 4: {
            NSData data(pick(40));
            for (auto& byte : data)
                byte = static_cast<std::uint8_t>(pick(256));
            return data;
        }
        case 5: {
            // Whole seconds within four-digit years: what the format keeps of a date.
            const double seconds = std::floor(std::uniform_real_distribution<double>(-6.3e10, 2.5e11)(m_random));
            return NSDate::dateWithTimeIntervalSinceReferenceDate(seconds);
        }
        // One time in eight the value is 127, 128 or 129 nested arrays. Directly inside the root
        // dictionary 127 makes exactly 128 levels and fits; one level further down it no longer
        // does.
        case 6: return pick(8) == 0 ? nestedArrays(127 + static_cast<int>(pick(3))) : NSObjectValue(NSArray{});
        case 7: {
            NSArray array;
            for (std::size_t n = pick(4); n > 0; --n)
                array.push_back(value(depth + 1));
            return array;
        }
        default: return dictionary(depth);
        }
    }

    NSDictionary dictionary(int depth)
    {
        NSDictionary dictionary;
        // Draws up to four entries. insert_or_assign replaces the value when a random key repeats,
        // the empty string included, so the dictionary can end up smaller.
        for (std::size_t n = pick(5); n > 0; --n)
            dictionary.insert_or_assign(string(), value(depth + 1));
        return dictionary;
    }

private:
    // The bounds are inclusive, hence count - 1. count must be at least 1, because 0 would wrap to
    // the largest size_t.
    std::size_t pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(m_random); }

    std::string string()
    {
        // No piece begins with a continuation byte, so joining pieces never completes a cut
        // sequence: a string is valid text exactly when each of its pieces is. The NUL piece is
        // built by count, since a plain literal would convert to an empty string.
        static const std::string pieces[] = {
            "a",
            " ",
            "<&>",
            "\t",
            "\n",
            "\r",
            "\xc3\xa9",
            "\xe2\x82\xac",
            "\xf0\x9f\x98\x80",
            "\xef\xb7\x90",
            "\xf4\x8f\xbf\xbf",
            "]]>",
            "&#1;",
            "\x01",
            "\x1f",
            std::string(1, '\0'),
            "\xe9",
            "\xed\xa0\x80",
            "\xef\xbf\xbe",
            "\xef\xbf\xbf",
            "\xc0\xaf",
            "\xe2\x82",
        };
        std::string text;
        for (std::size_t n = pick(5); n > 0; --n)
            text += pieces[pick(std::size(pieces))];
        return text;
    }

    std::mt19937 m_random;
};

} // namespace

TEST(NSPropertyListSerializationLanguage, RandomValuesAreWrittenAndReadBackOrRefusedByBoth)
{
    RandomPropertyList random(20240611);
    int written = 0, refused = 0;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const NSDictionary dictionary = random.dictionary(0);
        const NSObjectValue value(dictionary);
        const bool valid = NSPropertyListSerialization::isValidPropertyList(value);
        const auto data = NSPropertyListSerialization::dataWithPropertyList(value);
        ASSERT_EQ(data.has_value(), valid);
        // What the store counts entry by entry is what the writer writes.
        std::size_t entries = 0;
        bool measured = true;
        for (const auto& [key, element] : dictionary) {
            // The value of a root entry sits one level down, hence the 1, so the depth limit gives
            // the same verdict here as for the whole list.
            const auto length = NSPropertyListSerialization::writtenLengthOfEntry(key, element, 1);
            // One entry without a length makes the sum meaningless, and this flag then stays
            // false. An empty dictionary leaves it true with a sum of 0.
            measured = measured && length;
            entries += length.value_or(0);
        }
        EXPECT_EQ(measured, valid);
        if (!data) {
            ++refused;
            continue;
        }
        ++written;
        // The entries' sum, turned into the length of a whole dictionary, must match the real
        // output to the byte, so the size can be known without writing.
        EXPECT_EQ(NSPropertyListSerialization::writtenLengthOfDictionary(entries), data->size());
        EXPECT_TRUE(isWellFormedXML(*data));
        const auto back = NSPropertyListSerialization::propertyListWithData(*data);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, value);
    }
    // Both sides of the language were tried.
    EXPECT_GT(written, 50);
    EXPECT_GT(refused, 50);
}

TEST(NSPropertyListSerializationLanguage, DamagedTextThatIsReadIsWrittenBack)
{
    // Plain remainders of mt19937 output are used, no distribution, so the same choices are drawn
    // on every platform.
    std::mt19937 damage(11);
    for (int round = 0; round < 1500; ++round) {
        const auto valid = NSPropertyListSerialization::dataWithPropertyList(NSDictionary{
            {"a", NSArray{1, 2.5, "x\xc3\xa9", NSData{1}, NSDate(), true}}, {"b", NSDictionary{{"c", -1}}}});
        ASSERT_TRUE(valid);
        NSData damaged = *valid;
        // One to four edits. The emptiness check comes before the remainder below, which would
        // divide by zero on empty data.
        for (int edits = 1 + static_cast<int>(damage() % 4); edits > 0 && !damaged.empty(); --edits) {
            const std::size_t at = damage() % damaged.size();
            switch (damage() % 3) {
            case 0: damaged[at] = static_cast<std::uint8_t>(damage()); break;
            case 1: damaged.erase(damaged.begin() + static_cast<std::ptrdiff_t>(at)); break;
            default: {
                // Bytes that make text out of the language: a control, a reference, a Latin-1 byte, a NUL.
                const std::uint8_t awkward[] = {0x01, '&', '#', 0xe9, 0x00};
                damaged.insert(damaged.begin() + static_cast<std::ptrdiff_t>(at), awkward[damage() % 5]);
            }
            }
        }
        std::size_t altered = 0;
        for (const auto& read : {NSPropertyListSerialization::propertyListWithData(damaged),
                                 NSPropertyListSerialization::propertyListSalvagedFromData(
                                     damaged, std::numeric_limits<std::size_t>::max(), altered)}) {
            if (!read)
                continue;
            const auto written = NSPropertyListSerialization::dataWithPropertyList(*read);
            ASSERT_TRUE(written) << std::string(damaged.begin(), damaged.end());
            // Compares the optionals themselves, so a second reading that fails is a mismatch too,
            // not a crash.
            EXPECT_EQ(NSPropertyListSerialization::propertyListWithData(*written), read);
        }
    }
}
