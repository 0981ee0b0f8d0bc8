/*
 * Checks how a proxy for one key of a settings store reads, assigns, does arithmetic and fills in
 * a missing value. The larger tests walk a table of cases, giving each case a new store so that
 * nothing carries over from the one before. Much of what goes in through the proxy is checked on
 * the store, or the other way round, so a proxy that merely agreed with itself would fail.
 */
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Proxy.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

std::shared_ptr<NSUserDefaults> memoryStore()
{
    return std::make_shared<NSUserDefaults>("");
}

// What every getter of one proxy answers, as text ("-" for none), to compare whole rows.
struct Answers {
    // The order matters: answers() and the rows of the table fill these by position, and as they
    // are all strings a swapped pair would still compile.
    std::string object, string, array, dictionary, data, date, number, integer, real, cgfloat, boolean;
    friend bool operator==(const Answers&, const Answers&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Answers& a)
    {
        return out << "object " << a.object << ", string " << a.string << ", array " << a.array << ", dictionary "
                   << a.dictionary << ", data " << a.data << ", date " << a.date << ", number " << a.number << ", int "
                   << a.integer << ", double " << a.real << ", cgfloat " << a.cgfloat << ", bool " << a.boolean;
    }
};

// Gives "-" for none and "*" for a value of which only the presence is compared. Arithmetic values
// go through NSNumber, so true reads "1" and the double 2.9 reads "2.9".
template <class T>
std::string shown(const std::optional<T>& value)
{
    if (!value)
        return "-";
    if constexpr (std::is_same_v<T, std::string>)
        return *value;
    else if constexpr (std::is_same_v<T, NSObjectValue> || std::is_same_v<T, NSNumber>)
        return "*";
    else if constexpr (std::is_arithmetic_v<T>)
        return NSNumber(*value).stringValue();
    else
        return "*";
}

Answers answers(const NSUserDefaultsProxy& p)
{
    return {shown(p.object()),      shown(p.string()),       shown(p.array()),    shown(p.dictionary()),
            shown(p.data()),        shown(p.date()),         shown(p.number()),   shown(p.intValue()),
            shown(p.doubleValue()), shown(p.cgfloatValue()), shown(p.boolValue())};
}

} // namespace

TEST(NSUserDefaultsProxy, TypedGettersAnswerNoneOnAnotherKind)
{
    struct Case {
        const char* name;
        std::optional<NSObjectValue> stored;
        Answers expected;
    };
    // Reals become integers by dropping the fraction, so 2.9 gives 2 and -2.9 gives -2, not -3;
    // 1e300 is out of range and gives the largest 64-bit integer. Numbers also answer as strings,
    // but a text of digits does not answer as a number: "12" fills only the object and string
    // columns.
    const Case cases[] = {
        {"nothing", std::nullopt, {"-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-"}},
        {"2.9", 2.9, {"*", "2.9", "-", "-", "-", "-", "*", "2", "2.9", "2.9", "1"}},
        {"-2.9", -2.9, {"*", "-2.9", "-", "-", "-", "-", "*", "-2", "-2.9", "-2.9", "1"}},
        {"true", true, {"*", "1", "-", "-", "-", "-", "*", "1", "1", "1", "1"}},
        {"5", 5, {"*", "5", "-", "-", "-", "-", "*", "5", "5", "5", "1"}},
        {"0", 0, {"*", "0", "-", "-", "-", "-", "*", "0", "0", "0", "0"}},
        {"a text of digits", "12", {"*", "12", "-", "-", "-", "-", "-", "-", "-", "-", "-"}},
        {"a date", NSDate(), {"*", "-", "-", "-", "-", "*", "-", "-", "-", "-", "-"}},
        {"data", NSData{1}, {"*", "-", "-", "-", "*", "-", "-", "-", "-", "-", "-"}},
        {"an array", NSArray{1}, {"*", "-", "*", "-", "-", "-", "-", "-", "-", "-", "-"}},
        {"a dictionary", NSDictionary{{"a", 1}}, {"*", "-", "-", "*", "-", "-", "-", "-", "-", "-", "-"}},
        {"a huge real",
         1e300,
         {"*", "1e+300", "-", "-", "-", "-", "*", "9223372036854775807", "1e+300", "1e+300", "1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto store = memoryStore();
        if (c.stored)
            store->setObject(*c.stored, "key");
        EXPECT_EQ(answers(NSUserDefaultsProxy(store, "key")), c.expected);
    }
}

TEST(NSUserDefaultsProxy, TheSetterStoresByKind)
{
    const auto store = memoryStore();
    // Looks through two results without checking them, so it may be used only on keys known to
    // hold a number.
    const auto kindOf = [&](const char* key) { return store->objectForKey(key)->number()->kind(); };
    NSUserDefaultsProxy(store, "int") = 3;
    // This is 18446744073709551615, more than NSInteger can hold, so it must read back below as
    // the largest NSInteger and not as a wrapped -1.
    NSUserDefaultsProxy(store, "unsigned") = std::numeric_limits<std::uint64_t>::max();
    NSUserDefaultsProxy(store, "double") = 3.0;
    NSUserDefaultsProxy(store, "bool") = true;
    NSUserDefaultsProxy(store, "number") = NSNumber(false);
    NSUserDefaultsProxy(store, "listed number") = NSObjectValue(2.5);
    NSUserDefaultsProxy(store, "text") = "words";
    NSUserDefaultsProxy(store, "date") = NSDate();
    NSUserDefaultsProxy(store, "optional") = std::optional<double>(1.5);
    EXPECT_EQ(kindOf("int"), NSNumber::Kind::Integer);
    EXPECT_EQ(NSUserDefaultsProxy(store, "unsigned").intValue(), std::numeric_limits<NSInteger>::max());
    EXPECT_EQ(kindOf("double"), NSNumber::Kind::Real);
    EXPECT_EQ(kindOf("bool"), NSNumber::Kind::Boolean);
    EXPECT_EQ(kindOf("number"), NSNumber::Kind::Boolean);
    EXPECT_EQ(kindOf("listed number"), NSNumber::Kind::Real);
    EXPECT_EQ(kindOf("optional"), NSNumber::Kind::Real);
    EXPECT_EQ(NSUserDefaultsProxy(store, "text").string(), "words");
    EXPECT_TRUE(NSUserDefaultsProxy(store, "date").date());

    // Values settings cannot keep change nothing.
    NSUserDefaultsProxy(store, "text") = NSObjectValue();
    NSUserDefaultsProxy(store, "text") = NSObjectValue::box(1);
    // The old text still stands: a null object is refused, whereas nullopt, nullptr and an empty
    // optional remove the key below.
    EXPECT_EQ(NSUserDefaultsProxy(store, "text").string(), "words");

    // None removes.
    NSUserDefaultsProxy(store, "text") = std::nullopt;
    NSUserDefaultsProxy(store, "int") = nullptr;
    NSUserDefaultsProxy(store, "optional") = std::optional<double>();
    EXPECT_FALSE(store->objectForKey("text"));
    EXPECT_FALSE(store->objectForKey("int"));
    EXPECT_FALSE(store->objectForKey("optional"));
}

TEST(NSUserDefaultsProxy, Operators)
{
    struct Case {
        const char* name;
        std::optional<NSObjectValue> stored;
        std::function<void(NSUserDefaultsProxy&)> apply;
        NSObjectValue expected;
        // Checked apart from the value, so that a right amount of the wrong kind, such as 5 kept
        // as a real, is caught.
        NSNumber::Kind kind;
    };
    // The operand decides the kind of the result. With an integer operand the stored value is
    // first read as an integer, so 2.9 counts as 2 and 2 + 3 gives 5; a real 0.25 on 2 gives 2.25.
    // Nothing, or a text such as "12", counts as 0, and true as 1. Integer sums stop at the ends
    // of the NSInteger range instead of overflowing.
    const Case cases[] = {
        {"++ on nothing", std::nullopt, [](auto& p) { ++p; }, 1, NSNumber::Kind::Integer},
        {"+= 5 on nothing", std::nullopt, [](auto& p) { p += 5; }, 5, NSNumber::Kind::Integer},
        {"+= 0.5 on nothing", std::nullopt, [](auto& p) { p += 0.5; }, 0.5, NSNumber::Kind::Real},
        {"+= int on 2.9 drops the fraction", 2.9, [](auto& p) { p += 3; }, 5, NSNumber::Kind::Integer},
        {"+= real on 2 gives a real", 2, [](auto& p) { p += 0.25; }, 2.25, NSNumber::Kind::Real},
        {"++ on a text restarts", "12", [](auto& p) { ++p; }, 1, NSNumber::Kind::Integer},
        {"++ on true", true, [](auto& p) { ++p; }, 2, NSNumber::Kind::Integer},
        {"++ saturates", std::numeric_limits<NSInteger>::max(), [](auto& p) { ++p; },
         std::numeric_limits<NSInteger>::max(), NSNumber::Kind::Integer},
        {"+= saturates below", std::numeric_limits<NSInteger>::min(), [](auto& p) { p += -1; },
         std::numeric_limits<NSInteger>::min(), NSNumber::Kind::Integer},
        {"+= a huge unsigned", 1, [](auto& p) { p += std::numeric_limits<std::uint64_t>::max(); },
         std::numeric_limits<NSInteger>::max(), NSNumber::Kind::Integer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto store = memoryStore();
        if (c.stored)
            store->setObject(*c.stored, "key");
        NSUserDefaultsProxy proxy(store, "key");
        c.apply(proxy);
        ASSERT_TRUE(store->objectForKey("key"));
        EXPECT_EQ(*store->objectForKey("key"), c.expected);
        EXPECT_EQ(store->objectForKey("key")->number()->kind(), c.kind);
    }
}

// Absence is what counts, not a falsy value: false, 0, an empty text and a value of another kind
// all keep the callable from running.
TEST(NSUserDefaultsProxy, AssignIfAbsentOnlyEvaluatesWhenTheKeyHoldsNothing)
{
    struct Case {
        const char* name;
        std::optional<NSObjectValue> stored;
        bool evaluated;
    };
    const Case cases[] = {
        {"nothing", std::nullopt, true},    {"false", false, false}, {"0", 0, false}, {"an empty text", "", false},
        {"another kind", NSArray{}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto store = memoryStore();
        if (c.stored)
            store->setObject(*c.stored, "key");
        bool called = false;
        NSUserDefaultsProxy(store, "key").assignIfAbsent([&] {
            called = true;
            return 42;
        });
        EXPECT_EQ(called, c.evaluated);
        // 42 is expected only where the key held nothing; otherwise the stored value must be
        // untouched.
        EXPECT_EQ(*store->objectForKey("key"), c.stored.value_or(42));
    }
    const auto store = memoryStore();
    NSUserDefaultsProxy(store, "plain").assignIfAbsent(std::string("value"));
    EXPECT_EQ(store->stringForKey("plain"), "value");
}

TEST(NSUserDefaultsProxy, AProxyReadsTheStoreAnew)
{
    const auto store = memoryStore();
    // Made while the key is empty and kept throughout, so a value remembered at construction or at
    // the first read would show as a failure.
    const NSUserDefaultsProxy proxy(store, "key");
    EXPECT_FALSE(proxy.intValue());
    store->setInteger(7, "key");
    EXPECT_EQ(proxy.intValue(), 7);
    store->removeObjectForKey("key");
    EXPECT_FALSE(proxy.object());
}

TEST(NSUserDefaultsProxy, OverridingObjectChangesTheTypedGetters)
{
    class Fixed final : public NSUserDefaultsProxy {
    public:
        using NSUserDefaultsProxy::NSUserDefaultsProxy;
        // The store stays empty, so the date can only come from here: date() and intValue() must
        // get their value through the virtual object(), and overriding it alone changes what they
        // answer.
        std::optional<NSObjectValue> object() const override { return NSObjectValue(NSDate()); }
    };
    const Fixed proxy(memoryStore(), "key");
    EXPECT_TRUE(proxy.date());
    EXPECT_FALSE(proxy.intValue());
}

TEST(NSUserDefaultsProxy, TheDefaultsShortcutIsTheStandardStore)
{
    Defaults["TimeLapseInterval"] = 0.5;
    EXPECT_EQ(Defaults["TimeLapseInterval"].doubleValue(), 0.5);
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->doubleForKey("TimeLapseInterval"), 0.5);
    // Compares addresses, which shows that the shortcut leads to the same store and not to a
    // second one with equal contents.
    EXPECT_EQ(&*Defaults, NSUserDefaults::standardUserDefaults().get());
    Defaults["TimeLapseInterval"] = std::nullopt;
    EXPECT_FALSE(Defaults->objectForKey("TimeLapseInterval"));
}
