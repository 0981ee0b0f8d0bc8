/*
 * Checks index sets two ways: as merged runs, read through rangesOf, and as single indexes, read
 * through indexesOf or compared with sets built by setOf. The early tests change one platform set
 * step by step, so each expectation depends on the calls above it. The later ones cover free
 * functions that build, query, copy or edit sets, where the rules at the edges matter: which
 * bounds are included, what an empty set answers, and which indexes are ignored.
 */
#include "OrbelFoundation/Core/Sources/Text/NSIndexSet+Collections.h"
#include "OrbelFoundation/Core/Sources/Text/NSMutableIndexSet+Collections.h"
#include "tests/Files/IndexSetTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

using FilesTest::setOf;

namespace {

std::vector<NSInteger> indexesOf(const NSIndexSet& set)
{
    return std::vector<NSInteger>(set.begin(), set.end());
}

// Reads back how the set groups its indexes, which a list of single indexes can't show: 1 2 3 held
// as one run gives {1, 3}, location then length.
std::vector<NSRange> rangesOf(const NSIndexSet& set, NSEnumerationOptions options = NSEnumerationOptions(0))
{
    std::vector<NSRange> ranges;
    // The bool* is left untouched, so the enumeration is not asked to stop and runs are gathered
    // in the order visited.
    set.enumerateRangesWithOptions(options, [&](NSRange range, bool*) { ranges.push_back(range); });
    return ranges;
}

} // namespace

TEST(IndexSets, PlatformSetKeepsMergedRuns)
{
    NSMutableIndexSet set;
    set.addIndexesInRange({5, 3}); // 5 6 7
    set.addIndex(1);
    set.addIndex(8); // touches 5...7
    set.addIndexesInRange({2, 2}); // touches 1
    EXPECT_EQ(rangesOf(set), (std::vector<NSRange>{{1, 3}, {5, 4}}));
    EXPECT_EQ(set.count(), 7u);
    set.addIndex(4); // fills the gap
    EXPECT_EQ(rangesOf(set), (std::vector<NSRange>{{1, 8}}));
    // Takes out 3 and 4, splitting the single run 1...8 into 1...2 and 5...8.
    set.removeIndexesInRange({3, 2});
    EXPECT_EQ(rangesOf(set), (std::vector<NSRange>{{1, 2}, {5, 4}}));
    // Reverse order turns round the sequence of runs, not the runs themselves: each still starts
    // at its lowest index.
    EXPECT_EQ(rangesOf(set, NSEnumerationReverse), (std::vector<NSRange>{{5, 4}, {1, 2}}));

    EXPECT_EQ(set.firstIndex(), 1);
    EXPECT_EQ(set.lastIndex(), 8);
    EXPECT_EQ(set.indexGreaterThanIndex(2), 5);
    EXPECT_EQ(set.indexGreaterThanIndex(8), NSNotFound);
    EXPECT_EQ(set.indexLessThanIndex(5), 2);
    EXPECT_EQ(set.indexLessThanIndex(1), NSNotFound);
    EXPECT_TRUE(set.containsIndexesInRange({5, 4}));
    // The range covers 2 3 4 5, and the missing 3 and 4 are enough to fail it; intersecting,
    // below, needs just one held index.
    EXPECT_FALSE(set.containsIndexesInRange({2, 4}));
    EXPECT_TRUE(set.intersectsIndexesInRange({0, 2}));
    // Of 2...6 the set holds 2, 5 and 6.
    EXPECT_EQ(set.countOfIndexesInRange({2, 5}), 3u);
    EXPECT_TRUE(set.containsIndexes(setOf({1, 6, 8})));
    EXPECT_FALSE(set.containsIndexes(setOf({1, 3})));

    NSMutableIndexSet shifted = set.mutableCopy();
    shifted.shiftIndexesStartingAtIndex(5, -2); // closes 3 and 4, drops nothing held
    EXPECT_EQ(indexesOf(shifted), (std::vector<NSInteger>{1, 2, 3, 4, 5, 6}));
    // Opens a gap: 2...6 move up to 12...16, while 1 lies before the start and stays.
    shifted.shiftIndexesStartingAtIndex(2, 10);
    EXPECT_EQ(indexesOf(shifted), (std::vector<NSInteger>{1, 12, 13, 14, 15, 16}));
    // The gap swallows 1 and 12, and 13...16 land on 0...3.
    shifted.shiftIndexesStartingAtIndex(13, -13); // drops the gap 0 ... 12, and what falls below 0
    EXPECT_EQ(indexesOf(shifted), (std::vector<NSInteger>{0, 1, 2, 3}));
}

// Valid indexes run from 0 to NSNotFound - 1. A single index outside is ignored, a range is cut to
// the part inside, and a negative length adds nothing.
TEST(IndexSets, RefusedIndexesAreIgnored)
{
    NSMutableIndexSet set;
    set.addIndex(-1);
    set.addIndex(NSNotFound);
    set.addIndexesInRange({4, -2});
    EXPECT_EQ(set.count(), 0u);
    set.addIndexesInRange({-3, 5}); // clipped to 0 1
    set.addIndexesInRange({NSNotFound - 2, 10}); // clipped below NSNotFound
    EXPECT_EQ(rangesOf(set), (std::vector<NSRange>{{0, 2}, {NSNotFound - 2, 2}}));
    set.removeIndex(NSNotFound);
    // Covers -5...1, so removal is clipped too and takes away 0 and 1.
    set.removeIndexesInRange({-5, 7});
    EXPECT_EQ(set.firstIndex(), NSNotFound - 2);
    EXPECT_EQ(set.indexGreaterThanIndex(NSNotFound - 1), NSNotFound);
}

// The bounds differ by function: I1I2 includes both ends in either order, StartEnd and IntRange
// leave out the end, and Location takes a length. So {2, 5} given to IntRange means 2 3 4, not
// five indexes from 2.
TEST(IndexSets, Construction)
{
    EXPECT_EQ(indexesOf(indexSetWithI1I2(5, 2)), (std::vector<NSInteger>{2, 3, 4, 5}));
    EXPECT_EQ(indexesOf(indexSetWithStartEnd(2, 5)), (std::vector<NSInteger>{2, 3, 4}));
    EXPECT_EQ(indexesOf(indexSetWithIntRange({2, 5})), (std::vector<NSInteger>{2, 3, 4}));
    EXPECT_EQ(indexesOf(indexSetWithLocation(2, 3)), (std::vector<NSInteger>{2, 3, 4}));
    EXPECT_TRUE(isEmpty(indexSetWithLocation(2, 0)));
    // A reversed start and end gives an empty set, where I1I2 would swap them.
    EXPECT_TRUE(isEmpty(indexSetWithStartEnd(5, 2)));
    EXPECT_TRUE(isEmpty(indexSetWithLocation(2, -3)));
    EXPECT_EQ(indexesOf(indexSetWithI1I2(-2, 1)), (std::vector<NSInteger>{0, 1}));
}

// singleIndex answers NSNotFound both for an empty set and for several indexes; the nillable forms
// answer nullopt instead.
TEST(IndexSets, SingleFirstAndLast)
{
    struct Case {
        NSIndexSet set;
        bool empty;
        bool single;
        NSInteger singleIndex;
        std::optional<NSInteger> first;
        std::optional<NSInteger> last;
    };
    // The set with 0 shows that a first index of 0 is a real answer, distinct from nullopt.
    const Case cases[] = {
        {NSIndexSet(), true, false, NSNotFound, std::nullopt, std::nullopt},
        {setOf({4}), false, true, 4, 4, 4},
        {setOf({4, 5}), false, false, NSNotFound, 4, 5},
        {setOf({0, 9}), false, false, NSNotFound, 0, 9},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isEmpty(c.set), c.empty);
        EXPECT_EQ(isSingle(c.set), c.single);
        EXPECT_EQ(singleIndex(c.set), c.singleIndex);
        EXPECT_EQ(nillableSingleIndex(c.set), c.single ? std::optional<NSInteger>(c.singleIndex) : std::nullopt);
        EXPECT_EQ(nillableFirstIndex(c.set), c.first);
        EXPECT_EQ(nillableLastIndex(c.set), c.last);
    }
}

// Both counts are strict, so the index asked about is never counted: before 8 come 1 2 7, after 7
// comes only 8. It need not be in the set, and may be negative or at the limits of NSInteger.
TEST(IndexSets, CountsBeforeAndAfter)
{
    const NSIndexSet set = setOf({1, 2, 7, 8});
    const std::pair<NSInteger, NSInteger> before[] = {{5, 2}, {8, 3}, {0, 0},  {1, 0},
                                                      {2, 1}, {9, 4}, {-3, 0}, {NSIntegerMax, 4}};
    for (const auto& [index, count] : before)
        EXPECT_EQ(numberOfIndexBeforeIndex(set, index), count) << index;
    const std::pair<NSInteger, NSInteger> after[] = {{2, 2}, {1, 3}, {9, 0}, {8, 0},
                                                     {7, 1}, {5, 2}, {0, 4}, {NSIntegerMin, 4}};
    for (const auto& [index, count] : after)
        EXPECT_EQ(numberOfIndexAfterIndex(set, index), count) << index;
    EXPECT_EQ(numberOfIndexBeforeIndex(NSIndexSet(), 5), 0);
    EXPECT_EQ(numberOfIndexAfterIndex(NSIndexSet(), 5), 0);

    // Against a plain count, over a few shapes of sets.
    for (const NSIndexSet& shape :
         {setOf({0}), setOf({0, 1, 2, 3}), setOf({3, 5, 6, 10, 11, 12}), NSIndexSet({2, 9})}) {
        // Starts below 0 and ends past the runs, so gaps, run edges and both outsides are all
        // tried.
        for (NSInteger x = -1; x <= 14; ++x) {
            NSInteger below = 0;
            NSInteger above = 0;
            for (NSInteger index : shape) {
                below += index < x ? 1 : 0;
                above += index > x ? 1 : 0;
            }
            EXPECT_EQ(numberOfIndexBeforeIndex(shape, x), below) << x;
            EXPECT_EQ(numberOfIndexAfterIndex(shape, x), above) << x;
        }
    }
}

TEST(IndexSets, CopiesWithOneChange)
{
    const NSIndexSet set = setOf({1, 3});
    EXPECT_EQ(indexesByTogglingIndex(set, 3), setOf({1}));
    EXPECT_EQ(indexesByTogglingIndex(setOf({1}), 3), setOf({1, 3}));
    EXPECT_EQ(indexesByAddingIndex(set, 2), setOf({1, 2, 3}));
    EXPECT_EQ(indexesByAddingRange(set, {5, 2}), setOf({1, 3, 5, 6}));
    EXPECT_EQ(indexesByAddingIndexes(set, setOf({0, 3})), setOf({0, 1, 3}));
    EXPECT_EQ(indexesByRemovingIndex(set, 1), setOf({3}));
    // Removing an index that isn't held gives an equal set, as does adding a refused one below.
    EXPECT_EQ(indexesByRemovingIndex(set, 7), set);
    EXPECT_EQ(indexesByRemovingRange(setOf({1, 2, 3, 4}), {2, 2}), setOf({1, 4}));
    EXPECT_EQ(indexesByRemovingIndexes(set, setOf({3, 4})), setOf({1}));
    EXPECT_EQ(set, setOf({1, 3})); // the receiver never changes
    EXPECT_EQ(indexesByAddingIndex(set, -1), set);
}

TEST(IndexSets, MutableLists)
{
    NSMutableIndexSet set;
    addIndexesList(set, 1, 2, 3, 9);
    EXPECT_EQ(set, setOf({1, 2, 3, 9}));
    removeIndexesList(set, 2, 9, 40);
    EXPECT_EQ(set, setOf({1, 3}));
    // Indexes are toggled one after another, so a repeated one cancels itself: 3 is removed, then
    // added back.
    toggleIndexesList(set, 3, 3);
    EXPECT_EQ(set, setOf({1, 3}));
    toggleIndexesList(set, 1, 5);
    EXPECT_EQ(set, setOf({3, 5}));
    addIndexesList(set);
    EXPECT_EQ(set, setOf({3, 5}));

    // Compares the text of the keys, so changing a key's spelling fails here.
    EXPECT_STREQ(IndexesKey, "Indexes");
    EXPECT_STREQ(NewSelectionKey, "NewSelection");
    EXPECT_STREQ(OldSelectionKey, "OldSelection");
}
