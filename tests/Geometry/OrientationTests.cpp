/*
 * Pins down the numbering of four direction enums and the turns and toggles defined on them.
 * Conversions from a raw value return an optional, which is empty outside the enum's range.
 * Turning and toggling exist both as functions that change their argument and, for the
 * orientations, as functions that return a new value. The turn tests walk full circles, with each
 * step starting from the previous result.
 */
#include "OrbelFoundation/Core/Sources/Geometry/CardinalDirection.h"
#include "OrbelFoundation/Core/Sources/Geometry/HorizontalOrientation.h"
#include "OrbelFoundation/Core/Sources/Geometry/Orientation.h"
#include "OrbelFoundation/Core/Sources/Geometry/VerticalOrientation.h"

#include <gtest/gtest.h>

#include <functional>

TEST(Orientation, RawValues)
{
    EXPECT_EQ(rawValue(Orientation::Up), 0);
    EXPECT_EQ(rawValue(Orientation::Down), 1);
    EXPECT_EQ(rawValue(Orientation::Right), 2);
    EXPECT_EQ(rawValue(Orientation::Left), 3);
    // Each raw value must survive the trip through the enum and back. The ASSERT comes first
    // because the next lines dereference the optional.
    for (Int raw = 0; raw < 4; ++raw) {
        ASSERT_TRUE(orientationFromRawValue(raw).has_value());
        EXPECT_EQ(rawValue(*orientationFromRawValue(raw)), raw);
        // The hash is that of the raw value, so it follows the numbering.
        EXPECT_EQ(std::hash<Orientation>{}(*orientationFromRawValue(raw)), std::hash<Int>{}(raw));
    }
    EXPECT_FALSE(orientationFromRawValue(4).has_value());
    EXPECT_FALSE(orientationFromRawValue(-1).has_value());

    EXPECT_EQ(verticalOrientationFromRawValue(1), VerticalOrientation::Down);
    EXPECT_FALSE(verticalOrientationFromRawValue(2).has_value());
    // Raw values do not carry over between the enums: Right is 1 here but 2 in Orientation.
    EXPECT_EQ(horizontalOrientationFromRawValue(0), HorizontalOrientation::Left);
    EXPECT_EQ(rawValue(HorizontalOrientation::Right), 1);
    EXPECT_FALSE(horizontalOrientationFromRawValue(2).has_value());
    EXPECT_FALSE(horizontalOrientationFromRawValue(-1).has_value());
    EXPECT_EQ(cardinalDirectionFromRawValue(2), CardinalDirection::North);
    EXPECT_FALSE(cardinalDirectionFromRawValue(4).has_value());
}

TEST(Orientation, QuarterTurns)
{
    Orientation o = Orientation::Up;
    // Four left turns from Up pass through every orientation and end at Up again, which is also
    // where the right turns below must start.
    const Orientation leftTurns[] = {Orientation::Left, Orientation::Down, Orientation::Right, Orientation::Up};
    for (const Orientation expected : leftTurns) {
        turnLeft(o);
        EXPECT_EQ(o, expected);
    }
    const Orientation rightTurns[] = {Orientation::Right, Orientation::Down, Orientation::Left, Orientation::Up};
    for (const Orientation expected : rightTurns) {
        turnRight(o);
        EXPECT_EQ(o, expected);
    }
    for (Int raw = 0; raw < 4; ++raw) {
        const Orientation start = *orientationFromRawValue(raw);
        // left and right return the neighbour and leave start alone. They undo each other, and two
        // turns either way reach the same opposite orientation.
        EXPECT_EQ(right(left(start)), start);
        EXPECT_EQ(left(right(start)), start);
        EXPECT_NE(left(start), right(start)); // two different neighbours
        EXPECT_EQ(left(left(start)), right(right(start)));
    }
}

TEST(Orientation, Toggles)
{
    HorizontalOrientation h = HorizontalOrientation::Left;
    // toggle changes its argument, while toggledOrientation returns the other value.
    toggle(h);
    EXPECT_EQ(h, HorizontalOrientation::Right);
    toggle(h);
    EXPECT_EQ(h, HorizontalOrientation::Left);
    EXPECT_EQ(toggledOrientation(HorizontalOrientation::Right), HorizontalOrientation::Left);

    VerticalOrientation v = VerticalOrientation::Up;
    toggle(v);
    EXPECT_EQ(v, VerticalOrientation::Down);
    EXPECT_EQ(toggledOrientation(VerticalOrientation::Down), VerticalOrientation::Up);
}

TEST(CardinalDirection, QuarterTurns)
{
    CardinalDirection d = CardinalDirection::East;
    // Left runs counterclockwise on a compass, from East to North. The circle closes at East, the
    // starting point of the right turns.
    const CardinalDirection leftTurns[] = {CardinalDirection::North, CardinalDirection::West, CardinalDirection::South,
                                           CardinalDirection::East};
    for (const CardinalDirection expected : leftTurns) {
        turnLeft(d);
        EXPECT_EQ(d, expected);
    }
    const CardinalDirection rightTurns[] = {CardinalDirection::South, CardinalDirection::West, CardinalDirection::North,
                                            CardinalDirection::East};
    for (const CardinalDirection expected : rightTurns) {
        turnRight(d);
        EXPECT_EQ(d, expected);
    }
}
