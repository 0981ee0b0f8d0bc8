/*
 * Checks how values of mixed kinds compare, which accessor answers for which kind, which values
 * count as a property list, and how each kind prints. The comparison and printing checks run over
 * tables whose rows convert implicitly to NSObjectValue, so the C++ type of a literal decides the
 * kind under test. Two local types stand for what callers bring themselves: a shared object with
 * its own equality, and a struct without any.
 */
#include "Platform/Foundation/NSObjectValue.h"

#include <gtest/gtest.h>

namespace {

class Tagged : public NSObject {
public:
    explicit Tagged(int tag) : m_tag(tag) {}
    bool isEqual(const NSObject& other) const override
    {
        // The pointer form of dynamic_cast gives null for an object of another class, so such a
        // comparison answers false instead of throwing.
        const auto* tagged = dynamic_cast<const Tagged*>(&other);
        return tagged && tagged->m_tag == m_tag;
    }
    std::string description() const override { return "Tagged " + std::to_string(m_tag); }

private:
    int m_tag;
};

// Has no operator==, so two boxed copies with the same value of 0 are expected to compare unequal.
struct Opaque {
    int value = 0;
};

} // namespace

TEST(NSObjectValue, EqualityFollowsThePlatform)
{
    const NSDate date = NSDate::dateWithTimeIntervalSinceReferenceDate(10);
    const auto tagged = std::make_shared<Tagged>(1);
    struct Case {
        const char* name;
        NSObjectValue a;
        NSObjectValue b;
        bool equal;
    };
    // Numbers compare across C++ types, so 2 equals 2.0, while boxed values must also share their
    // exact type: an int 1 and a long 1 differ in boxes.
    const Case cases[] = {
        {"nulls", NSObjectValue(), NSNull(), true},
        {"true and 1", true, 1, true},
        {"2 and 2.0", 2, 2.0, true},
        {"a number and its text", 5, "5", false},
        {"strings", "a", std::string("a"), true},
        {"data", NSData{1, 2}, NSData{1, 2}, true},
        {"data differ", NSData{1, 2}, NSData{1, 3}, false},
        {"dates", date, NSDate::dateWithTimeIntervalSinceReferenceDate(10), true},
        {"arrays by element", NSArray{1, "x"}, NSArray{1.0, "x"}, true},
        {"arrays of other lengths", NSArray{1}, NSArray{1, 1}, false},
        {"dictionaries", NSDictionary{{"k", NSArray{true}}}, NSDictionary{{"k", NSArray{1}}}, true},
        {"dictionaries by key", NSDictionary{{"k", 1}}, NSDictionary{{"j", 1}}, false},
        {"objects by isEqual", tagged, std::make_shared<Tagged>(1), true},
        {"objects differ", tagged, std::make_shared<Tagged>(2), false},
        {"boxed values by ==", NSObjectValue::box(std::string("x")), NSObjectValue::box(std::string("x")), true},
        {"boxed values of other types", NSObjectValue::box(1), NSObjectValue::box(1L), false},
        {"boxed without ==", NSObjectValue::box(Opaque{}), NSObjectValue::box(Opaque{}), false},
        {"null pointer is null", std::shared_ptr<Tagged>(), NSObjectValue(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        // The swapped order catches a comparison that depends on which side decides.
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

TEST(NSObjectValue, AccessorsAnswerOnlyTheirKind)
{
    const NSObjectValue text = "12";
    EXPECT_EQ(*text.string(), "12");
    EXPECT_EQ(text.number(), nullptr);
    EXPECT_EQ(text.array(), nullptr);

    const NSObjectValue boxed = NSObjectValue::box(std::vector<int>{1, 2});
    // Fatal on null, because the next line dereferences the pointer.
    ASSERT_NE(boxed.boxedValue<std::vector<int>>(), nullptr);
    EXPECT_EQ(boxed.boxedValue<std::vector<int>>()->size(), 2u);
    EXPECT_EQ(boxed.boxedValue<int>(), nullptr);
    EXPECT_EQ(boxed.objectOfClass<Tagged>(), nullptr);

    const NSObjectValue object = std::make_shared<Tagged>(3);
    ASSERT_NE(object.objectOfClass<Tagged>(), nullptr);
    EXPECT_EQ(object.type(), NSObjectValue::Type::Object);
}

TEST(NSObjectValue, PropertyListKindsOnly)
{
    EXPECT_TRUE(NSObjectValue(NSDictionary{{"a", NSArray{1, "b", NSData{}, NSDate()}}}).isPropertyList());
    EXPECT_FALSE(NSObjectValue().isPropertyList());
    // One null element is enough to disqualify the array that holds it.
    EXPECT_FALSE(NSObjectValue(NSArray{1, NSNull()}).isPropertyList());
    EXPECT_FALSE(NSObjectValue(NSDictionary{{"a", std::make_shared<Tagged>(1)}}).isPropertyList());
}

TEST(NSObjectValue, TextForms)
{
    struct Case {
        NSObjectValue value;
        const char* text;
    };
    // Data prints in groups of four bytes, so five bytes give one full group and then `4e`. A
    // string inside a container gets quotes when it holds a space or a quote, while a string on
    // its own prints bare.
    const Case cases[] = {
        {"plain text", "plain text"},
        {2.5, "2.5"},
        {true, "1"},
        {NSObjectValue(), "<null>"},
        {NSData{0x0a, 0x1b, 0x2c, 0x3d, 0x4e}, "<0a1b2c3d 4e>"},
        {NSDate(), "2001-01-01 00:00:00 +0000"},
        {NSArray{1, "two words", "bare"}, "(\n    1,\n    \"two words\",\n    bare\n)"},
        {NSDictionary{{"key", NSArray{}}, {"quote\"d", "x"}}, "{\n    key = (\n    );\n    \"quote\\\"d\" = x;\n}"},
        {std::make_shared<Tagged>(4), "Tagged 4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.description(), c.text);
}
