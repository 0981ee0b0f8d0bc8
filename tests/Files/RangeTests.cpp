/*
 * Checks the free functions over NSRange: building ranges, reading their limits, clamping an
 * index, intersecting, joining and comparing. Location and length are signed, so a length may be
 * negative; such a reversed range still has members, but iterating over it yields nothing. Sums
 * and differences that leave the machine word stop at its limits instead of wrapping round.
 */
#include "OrbelFoundation/Core/Sources/Text/NSRange+Text.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<NSInteger> indexesOf(NSRange range)
{
    std::vector<NSInteger> indexes;
    for (NSInteger index : generate(range))
        indexes.push_back(index);
    return indexes;
}

} // namespace

TEST(Ranges, Construction)
{
    // The two indexes are both included and may come in either order: 3 to 7 holds 5 indexes.
    // rangeWithStartEnd instead leaves the end out and keeps the sign, so 7 to 3 gives 3 - 7 = -4.
    EXPECT_EQ(rangeWithI1I2(7, 3), NSMakeRange(3, 5));
    EXPECT_EQ(rangeWithI1I2(3, 7), NSMakeRange(3, 5));
    EXPECT_EQ(rangeWithI1I2(4, 4), NSMakeRange(4, 1));
    EXPECT_EQ(rangeWithStartEnd(7, 3), NSMakeRange(7, -4));
    EXPECT_EQ(rangeWithStartEnd(2, 5), NSMakeRange(2, 3));
    EXPECT_EQ(rangeWithIntRange({2, 5}), NSMakeRange(2, 3));
    EXPECT_EQ(rangeWithLength(4), NSMakeRange(0, 4));

    // Lengths that do not fit a machine word saturate.
    EXPECT_EQ(rangeWithI1I2(NSIntegerMin, NSIntegerMax), NSMakeRange(NSIntegerMin, NSIntegerMax));
    EXPECT_EQ(rangeWithStartEnd(NSIntegerMin, NSIntegerMax).length, NSIntegerMax);
    EXPECT_EQ(rangeWithStartEnd(NSIntegerMax, NSIntegerMin).length, NSIntegerMin);
}

TEST(Ranges, Queries)
{
    struct Case {
        NSRange range;
        bool valid;
        std::optional<NSInteger> start;
        std::optional<NSInteger> end;
        // Has an answer even for an invalid range: 2 + 0 gives 2, and NSNotFound + 3 stops at
        // NSIntegerMax.
        NSInteger validatedEnd;
        std::vector<NSInteger> members; // what contains answers true for, among -1 ... 9
        // Kept apart from members because {7, -4} contains 4 to 7 but generates no index.
        std::vector<NSInteger> generated;
    };
    const Case cases[] = {
        {{2, 3}, true, 2, 5, 5, {2, 3, 4}, {2, 3, 4}},
        {{2, 0}, false, std::nullopt, std::nullopt, 2, {}, {}},
        {{7, -4}, true, 4, 8, 8, {4, 5, 6, 7}, {}},
        {{NSNotFound, 3}, false, std::nullopt, std::nullopt, NSIntegerMax, {}, {}},
        {{0, 1}, true, 0, 1, 1, {0}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.range.location) + ", " + std::to_string(c.range.length));
        EXPECT_EQ(isValid(c.range), c.valid);
        EXPECT_EQ(startIndex(c.range), c.start);
        EXPECT_EQ(endIndex(c.range), c.end);
        EXPECT_EQ(validatedEndIndex(c.range), c.validatedEnd);
        std::vector<NSInteger> members;
        for (NSInteger index = -1; index <= 9; ++index)
            if (contains(c.range, index))
                members.push_back(index);
        EXPECT_EQ(members, c.members);
        EXPECT_EQ(indexesOf(c.range), c.generated);
    }
    EXPECT_TRUE(isNotFound({NSNotFound, 3}));
    EXPECT_FALSE(isNotFound({2, 3}));
    EXPECT_TRUE(isEmpty(NSMakeRange(2, 0)));
    EXPECT_TRUE(isReversed(rangeWithStartEnd(7, 3)));
    EXPECT_FALSE(isReversed(NSMakeRange(2, 0)));
    EXPECT_EQ(validatedStartIndex(NSMakeRange(2, 0)), 2);
}

TEST(Ranges, Clamping)
{
    const NSRange range{2, 3};
    // The upper limit is the last index inside, 2 + 3 - 1 = 4, not the end index 5.
    EXPECT_EQ(OrbelFoundation::clamp(range, 0), 2);
    EXPECT_EQ(OrbelFoundation::clamp(range, 9), 4);
    EXPECT_EQ(OrbelFoundation::clamp(range, 3), 3);
    EXPECT_EQ(OrbelFoundation::clamp(range, NSIntegerMin), 2);
    // An empty or not-found range has no index to clamp to, hence no value.
    EXPECT_EQ(OrbelFoundation::clamp(NSMakeRange(2, 0), 3), std::nullopt);
    EXPECT_EQ(OrbelFoundation::clamp(NSMakeRange(NSNotFound, 2), 3), std::nullopt);
    EXPECT_EQ(OrbelFoundation::clamp(NSMakeRange(7, -4), 0), 4);
    EXPECT_EQ(OrbelFoundation::clamp(NSMakeRange(7, -4), 9), 7);
}

TEST(Ranges, IntersectionAndUnion)
{
    EXPECT_TRUE(intersects({2, 3}, {4, 5}));
    EXPECT_EQ(rangewithIntersection({2, 3}, {4, 5}), NSMakeRange(4, 1));
    EXPECT_FALSE(intersects({2, 3}, {5, 5})); // touching is not intersecting
    EXPECT_EQ(rangewithIntersection({2, 3}, {5, 5}).length, 0);
    // The union also covers the gap: from 2 up to 9 is 7 long, though 5 to 7 lie in neither range.
    EXPECT_EQ(rangeWithUnion({2, 3}, {8, 1}), NSMakeRange(2, 7));

    NSRange range{5, 2};
    unionInPlace(range, {1, 1});
    EXPECT_EQ(range, NSMakeRange(1, 6));

    // Near the ends of the machine word nothing overflows.
    EXPECT_EQ(rangeWithUnion({NSNotFound, 3}, {0, 1}), NSMakeRange(0, NSIntegerMax));
    EXPECT_FALSE(intersects({NSIntegerMax - 1, 10}, {0, 10}));
    // The end stops at NSIntegerMax and is itself left out, so only NSIntegerMax - 2 and
    // NSIntegerMax - 1 come out.
    EXPECT_TRUE(indexesOf({NSIntegerMax - 2, 10}).size() == 2);
}

TEST(Ranges, Equality)
{
    EXPECT_EQ(NSMakeRange(2, 3), NSMakeRange(2, 3));
    EXPECT_NE(NSMakeRange(2, 3), NSMakeRange(2, 4));
    EXPECT_NE(NSMakeRange(1, 3), NSMakeRange(2, 3));
}
