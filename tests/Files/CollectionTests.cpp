/*
 * Exercises the helpers for arrays, index sets and map tables, and the AnyKey type. Searches and
 * removals report a miss with an empty optional or a null pointer, and indexes outside an array
 * are ignored. The map table tests follow ownership by dropping their own shared pointers step by
 * step and watching with weak pointers which objects survive, so the order of the resets matters
 * there. The shuffle is tested with a scripted source of draws, which makes its result
 * predictable.
 */
#include "OrbelFoundation/Core/Sources/Text/AnyKey.h"
#include "OrbelFoundation/Core/Sources/Text/Array+Collections.h"
#include "OrbelFoundation/Core/Sources/Text/NSIndexSet+Collections.h"
#include "OrbelFoundation/Core/Sources/Text/NSMapTable+Collections.h"
#include "tests/Files/IndexSetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unordered_set>

using FilesTest::setOf;

namespace {

// Has no equality operator, so two items with the same value can be told apart only by address.
struct Item {
    explicit Item(int value) : value(value) {}
    int value;
};

} // namespace

TEST(Arrays, AccessAndSearch)
{
    const std::vector<char> letters{'a', 'b', 'c'};
    // The index is signed, and a negative one gives an empty result just like one past the end.
    EXPECT_EQ(safeAccess(letters, -1), std::nullopt);
    EXPECT_EQ(safeAccess(letters, 3), std::nullopt);
    EXPECT_EQ(safeAccess(letters, 2), 'c');
    EXPECT_EQ(safeAccess(std::vector<int>{}, 0), std::nullopt);

    std::vector<int> numbers{1, 2, 2};
    EXPECT_EQ(findEquatable(numbers, 2), 1);
    EXPECT_EQ(findEquatable(numbers, 5), std::nullopt);
    // The result is the removed element, not its index, which would be 1. Only the first of the
    // two equal values goes.
    EXPECT_EQ(removeEquatable(numbers, 2), 2);
    EXPECT_EQ(numbers, (std::vector<int>{1, 2}));
    EXPECT_EQ(removeEquatable(numbers, 7), std::nullopt);
    EXPECT_EQ(findWithPredicate(numbers, [](int n) { return n > 1; }), 1);
    EXPECT_EQ(removeWithPredicate(numbers, [](int n) { return n > 5; }), std::nullopt);
    // Both remaining numbers match, so the 1 returned is the first element and the 2 stays.
    EXPECT_EQ(removeWithPredicate(numbers, [](int n) { return n > 0; }), 1); // only the first match
    EXPECT_EQ(numbers, (std::vector<int>{2}));

    const int raw[] = {4, 5, 6};
    EXPECT_EQ(arrayWithPointer(raw, 3), (std::vector<int>{4, 5, 6}));
    EXPECT_TRUE(arrayWithPointer(raw, 0).empty());
    EXPECT_TRUE(arrayWithPointer(raw, -2).empty());
    // A null pointer gives an empty array even though the count says 3.
    EXPECT_TRUE(arrayWithPointer<int>(nullptr, 3).empty());
}

TEST(Arrays, IdentityIsNotEquality)
{
    auto first = std::make_shared<Item>(1);
    // Equal in value to first but another object, so neither the search nor the removal may accept
    // it.
    auto twin = std::make_shared<Item>(1);
    auto second = std::make_shared<Item>(2);
    std::vector<std::shared_ptr<Item>> items{first, second};
    EXPECT_EQ(findObject(items, twin.get()), std::nullopt);
    EXPECT_EQ(findObject(items, second.get()), 1);
    EXPECT_EQ(removeObject(items, twin.get()), nullptr);
    EXPECT_EQ(removeObject(items, first.get()), first);
    EXPECT_EQ(items.size(), 1u);

    // Raw pointers do not own their items. The shared pointers above keep them alive, even the one
    // already removed from items.
    std::vector<Item*> pointers{first.get(), second.get()};
    EXPECT_EQ(findObject(pointers, second.get()), 1);
    EXPECT_EQ(removeObject(pointers, first.get()), first.get());
    EXPECT_EQ(removeObject(pointers, twin.get()), nullptr);
}

TEST(Arrays, SelectionByIndexSets)
{
    const std::vector<char> five{'a', 'b', 'c', 'd', 'e'};
    std::vector<char> array = five;
    // The indexes refer to the array before the removal. Taking out 1 and then 3 one after the
    // other would remove b and e instead of b and d.
    removeAtIndexes(array, setOf({1, 3}));
    EXPECT_EQ(array, (std::vector<char>{'a', 'c', 'e'}));
    removeAtIndexes(array, NSIndexSet());
    EXPECT_EQ(array, (std::vector<char>{'a', 'c', 'e'}));
    array = five;
    removeAtIndexes(array, setOf({0, 1, 4, 7, 90})); // indexes past the end remove nothing
    EXPECT_EQ(array, (std::vector<char>{'c', 'd'}));
    array = five;
    // The range reaches far past the array. The removal must be bounded by the elements there are,
    // as visiting each index of the set would take practically forever.
    removeAtIndexes(array, NSIndexSet(NSMakeRange(0, NSNotFound)));
    EXPECT_TRUE(array.empty());

    const std::vector<char> three{'a', 'b', 'c'};
    // An index set has no order of insertion, so the result follows the array: a comes before c
    // although 2 was named first.
    EXPECT_EQ(filterIndexes(three, setOf({2, 0})), (std::vector<char>{'a', 'c'}));
    EXPECT_TRUE(filterIndexes(three, NSIndexSet()).empty());
    EXPECT_EQ(filterIndexes(three, setOf({1, 3, 4})), (std::vector<char>{'b'}));
}

TEST(Arrays, SwappingAndShuffling)
{
    std::vector<int> array{1, 2, 3};
    OrbelFoundation::swap(array, 0, 2);
    EXPECT_EQ(array, (std::vector<int>{3, 2, 1}));
    OrbelFoundation::swap(array, 1, 1);
    OrbelFoundation::swap(array, 0, 3); // outside: nothing
    OrbelFoundation::swap(array, -1, 0);
    EXPECT_EQ(array, (std::vector<int>{3, 2, 1}));

    // The draws of a forward Fisher-Yates: one per position but the last, each from i up to n.
    std::vector<std::pair<NSInteger, NSInteger>> draws;
    std::vector<int> drawn{10, 20, 30, 40};
    OrbelFoundation::shuffle(drawn, [&](NSInteger lower, NSInteger upper) {
        draws.emplace_back(lower, upper);
        // Picks the last position each time, as the upper bound is exclusive. The array goes from
        // 10 20 30 40 to 40 20 30 10, then 40 10 30 20, then 40 10 20 30.
        return upper - 1;
    });
    EXPECT_EQ(draws, (std::vector<std::pair<NSInteger, NSInteger>>{{0, 4}, {1, 4}, {2, 4}}));
    EXPECT_EQ(drawn, (std::vector<int>{40, 10, 20, 30}));

    // Emptied so that the check below sees only draws for the arrays of one and no elements.
    // Neither has a position left to choose, so the source is not called.
    draws.clear();
    std::vector<int> one{7};
    std::vector<int> none;
    OrbelFoundation::shuffle(one, [&](NSInteger lower, NSInteger upper) {
        draws.emplace_back(lower, upper);
        return lower;
    });
    OrbelFoundation::shuffle(none, [&](NSInteger lower, NSInteger upper) {
        draws.emplace_back(lower, upper);
        return lower;
    });
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(one, (std::vector<int>{7}));

    const std::vector<int> original{1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<int> permuted = shuffled(original);
    EXPECT_EQ(original, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Nothing is lost or doubled. This would also hold for an unchanged array, so the loop below
    // looks for a real change.
    EXPECT_TRUE(std::is_permutation(permuted.begin(), permuted.end(), original.begin()));

    // Each try keeps all eight in place once in 40320: twenty such tries mean nothing is shuffled.
    bool moved = permuted != original;
    for (int attempt = 0; attempt < 20 && !moved; ++attempt)
        moved = shuffled(original) != original;
    EXPECT_TRUE(moved);
}

TEST(MapTables, Configurations)
{
    EXPECT_EQ(mapTableConfigurationWithRawValue(0), NSMapTableConfiguration::WeakKeysAndStrongValues);
    EXPECT_EQ(mapTableConfigurationWithRawValue(3), NSMapTableConfiguration::StrongKeysAndStrongValues);
    // A raw value that matches no configuration gives an empty result instead of an invalid
    // enumerator.
    EXPECT_EQ(mapTableConfigurationWithRawValue(4), std::nullopt);
    const auto table = mapTableWithConfiguration<Item, Item>(NSMapTableConfiguration::StrongKeysAndWeakValues);
    EXPECT_FALSE(table.holdsKeysWeakly());
    EXPECT_TRUE(table.holdsValuesWeakly());
    EXPECT_EQ(keyOptions(NSMapTableConfiguration::WeakKeysAndWeakValues), NSMapTableWeakMemory);
    EXPECT_EQ(valueOptions(NSMapTableConfiguration::WeakKeysAndStrongValues), NSMapTableStrongMemory);
}

TEST(MapTables, WeakKeysDoNotKeepTheirObjects)
{
    auto table = mapTableWithConfiguration<Item, std::vector<int>>(NSMapTableConfiguration::WeakKeysAndStrongValues);
    auto observer = std::make_shared<Item>(1);
    std::weak_ptr<Item> watch = observer;
    auto observations = std::make_shared<std::vector<int>>(std::vector<int>{1, 2});
    std::weak_ptr<std::vector<int>> watchValue = observations;
    setObjectForKeyedSubscript(table, observations, observer);
    // From here the table alone holds the value, so the weak pointer can tell when the table lets
    // go of it.
    observations.reset();
    EXPECT_EQ(*objectForKeyedSubscript(table, observer), (std::vector<int>{1, 2}));
    EXPECT_EQ(table.count(), 1u);

    observer.reset();
    EXPECT_TRUE(watch.expired()); // the table did not keep it
    // An entry whose key has died is not counted or listed, although its value may still be held
    // until the table next changes.
    EXPECT_EQ(table.count(), 0u);
    EXPECT_TRUE(table.allKeys().empty());

    // A new object never finds the old one's entry, and the old value is released on the next change.
    auto other = std::make_shared<Item>(2);
    EXPECT_EQ(objectForKeyedSubscript(table, other), nullptr);
    setObjectForKeyedSubscript(table, std::make_shared<std::vector<int>>(), other);
    EXPECT_TRUE(watchValue.expired());
    EXPECT_EQ(table.count(), 1u);

    // The empty pointer is spelled out with its type, as the value type of the table has to be
    // known. Setting it removes the entry instead of storing a null.
    setObjectForKeyedSubscript(table, std::shared_ptr<std::vector<int>>(), other); // nil removes
    EXPECT_EQ(table.count(), 0u);
    // A null key finds nothing and is not an error.
    EXPECT_EQ(objectForKeyedSubscript(table, std::shared_ptr<Item>()), nullptr);
}

TEST(MapTables, StrongAndWeakValues)
{
    auto strong = mapTableWithConfiguration<Item, Item>(NSMapTableConfiguration::StrongKeysAndStrongValues);
    auto weakValues = mapTableWithConfiguration<Item, Item>(NSMapTableConfiguration::StrongKeysAndWeakValues);
    auto key = std::make_shared<Item>(1);
    std::weak_ptr<Item> keyWatch = key;
    auto value = std::make_shared<Item>(2);
    // Both tables share one key and one value, so the strong table decides how long the weak
    // table's entry lasts.
    strong.setObject(value, key);
    weakValues.setObject(value, key);
    key.reset();
    EXPECT_FALSE(keyWatch.expired()); // strong keys are kept
    EXPECT_EQ(strong.allKeys().size(), 1u);
    EXPECT_EQ(strong.allValues().front()->value, 2);
    value.reset();
    EXPECT_EQ(strong.count(), 1u); // the strong table keeps the value alive
    // The local pointer is already gone, so this drops the last owner of the value. The weak table
    // loses its entry without being touched itself.
    strong.removeAllObjects();
    EXPECT_EQ(weakValues.count(), 0u); // once nobody holds the value, its entry is gone
    EXPECT_TRUE(weakValues.allValues().empty());
}

TEST(AnyKeys, TypesAreNeverMixed)
{
    EXPECT_EQ(AnyKey(1), AnyKey(1));
    // Equal keys must have equal hashes, or the unordered set below could store one key twice.
    EXPECT_EQ(AnyKey(1).hashValue(), AnyKey(1).hashValue());
    EXPECT_NE(AnyKey(1), AnyKey(2));
    EXPECT_NE(AnyKey(1), AnyKey("1"));
    EXPECT_NE(AnyKey(1), AnyKey(1.0));
    // Even int and long count as different types, so a lookup must use the type with which the key
    // was stored.
    EXPECT_NE(AnyKey(1), AnyKey(1L));
    // A string literal and a std::string with the same characters make the same key, so the text
    // is compared and not the address.
    EXPECT_EQ(AnyKey("1"), AnyKey(std::string("1")));
    EXPECT_NE(AnyKey("1"), AnyKey(1));

    std::unordered_set<AnyKey> keys{AnyKey(1), AnyKey("1"), AnyKey(1.0), AnyKey(1)};
    // Four keys are given, but 1 appears twice as an int. The text and the double remain keys of
    // their own.
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys.count(AnyKey(1.0)), 1u);

    const AnyKey copy = AnyKey(std::string("x"));
    AnyKey assigned(0);
    // Assignment replaces the type together with the value: the key held an int and now holds a
    // string.
    assigned = copy;
    EXPECT_EQ(assigned, AnyKey("x"));
}
