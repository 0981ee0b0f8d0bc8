/*
 * Pins down how angles are normalised, classified, combined and printed. The factories and setters
 * bring a value into one turn, and so do the binary and unary operators, while the compound
 * operators leave their result outside it. Exact comparisons mark values that must match to the
 * last bit; tolerances mark results that may pick up rounding on the way through degrees.
 */
#include "OrbelFoundation/Core/Sources/Geometry/Angle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

// GoogleTest finds this overload by argument-dependent lookup, so a failed comparison shows
// degrees and radians instead of raw bytes.
void PrintTo(const Angle& angle, std::ostream* os)
{
    *os << angle.description() << " (" << angle.radians() << " rad)";
}

TEST(Angle, ConstantsAreTheNearestDoubles)
{
    EXPECT_EQ(PI_0_1, 0);
    EXPECT_EQ(PI_1_1, M_PI);
    EXPECT_EQ(PI_1_2, M_PI / 2);
    EXPECT_EQ(PI_1_4, M_PI / 4);
    EXPECT_EQ(PI_2_1, 2 * M_PI);
    EXPECT_EQ(PI_3_2, 3 * M_PI / 2);
    EXPECT_EQ(PI_3_4, 3 * M_PI / 4);
    // One unit in the last place above the quotient of the double pi by 3.
    EXPECT_EQ(PI_1_3, std::nextafter(M_PI / 3, 2.0));
}

TEST(Angle, NormalisesIntoOneTurn)
{
    struct Case {
        double degrees;
        double radians;
    };
    // Covers both sides of the turn: -90 gains 360 to become 270, 450 loses 360 to become 90, and
    // both 360 and -360 land on 0.
    const Case cases[] = {{-90, PI_3_2}, {450, PI_1_2}, {360, 0}, {90, PI_1_2}, {180, PI_1_1}, {-360, 0}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_NEAR(Angle::fromDegrees(c.degrees).radians(), c.radians, 1e-15);
        Angle set;
        set.setDegrees(c.degrees);
        // The setter has to give the same value as the factory, without a tolerance.
        EXPECT_EQ(set, Angle::fromDegrees(c.degrees));
    }
    EXPECT_EQ(Angle::fromDegrees(90).radians(), PI_1_2); // exactly
    EXPECT_EQ(Angle::fromDegrees(180).radians(), PI_1_1);
    EXPECT_EQ(Angle::fromRadians(PI_2_1).radians(), 0);
    // Adding a full turn to -1e-20 rounds to the double 2 pi itself, because the difference is far
    // below that number's precision.
    EXPECT_EQ(Angle::fromRadians(-1e-20).radians(), PI_2_1); // the one value that ends at a full turn
    Angle a;
    a.setRadians(-PI_1_2);
    EXPECT_EQ(a.radians(), PI_3_2);
    EXPECT_NEAR(Angle::fromDegrees(-90).degrees(), 270, 1e-12);
    EXPECT_TRUE(std::isnan(Angle::fromRadians(std::numeric_limits<double>::quiet_NaN()).radians()));
}

TEST(Angle, StaticValuesAndConversions)
{
    EXPECT_EQ(Angle::zero().radians(), 0);
    EXPECT_EQ(Angle::right().radians(), PI_1_2);
    EXPECT_EQ(Angle::straight().radians(), PI_1_1);
    EXPECT_EQ(Angle::radiansToDegrees(PI_1_1), 180);
    EXPECT_EQ(Angle::degreesToRadians(-720), -720 * 0.017453292519943295); // not normalised
}

TEST(Angle, Type)
{
    using Type = Angle::AngleType;
    struct Case {
        double degrees;
        Type type;
    };
    // The last row shows that Zero has no tolerance of this size: 1e-9 degrees is already Acute.
    const Case cases[] = {{0, Type::Zero},       {45, Type::Acute},   {90, Type::Right},   {135, Type::Obtuse},
                          {180, Type::Straight}, {270, Type::Reflex}, {359, Type::Reflex}, {1e-9, Type::Acute}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(Angle::fromDegrees(c.degrees).type(), c.type);
    }
    // NaN compares false with everything, yet it must still get a type, and that type is Reflex.
    EXPECT_EQ(Angle::fromRadians(std::numeric_limits<double>::quiet_NaN()).type(), Type::Reflex);
}

TEST(Angle, RelatedAngles)
{
    struct Case {
        double degrees;
        double complementary;
        double supplementary;
        double explementary;
    };
    // The rows fit 90 - (d mod 90), 180 - (d mod 180) and 360 - d brought into one turn. For 200
    // degrees that is 90 - 20 = 70, 180 - 20 = 160 and 360 - 200 = 160.
    const Case cases[] = {
        {0, 90, 180, 0}, {90, 90, 90, 270}, {120, 60, 60, 240}, {180, 90, 180, 180}, {200, 70, 160, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        const Angle angle = Angle::fromDegrees(c.degrees);
        EXPECT_NEAR(angle.complementary().degrees(), c.complementary, 1e-9);
        EXPECT_NEAR(angle.supplementary().degrees(), c.supplementary, 1e-9);
        EXPECT_NEAR(angle.explementary().degrees(), c.explementary, 1e-9);
    }
}

TEST(Angle, Operators)
{
    const Angle a30 = Angle::fromDegrees(30);
    const Angle a90 = Angle::fromDegrees(90);
    const Angle a180 = Angle::fromDegrees(180);
    const Angle a270 = Angle::fromDegrees(270);
    // 30 - 90 = -60 comes back as 300, and 270 + 180 = 450 comes back as 90.
    EXPECT_NEAR((a30 - a90).degrees(), 300, 1e-9);
    EXPECT_NEAR((a270 + a180).degrees(), 90, 1e-9);
    EXPECT_NEAR((-a90).degrees(), 270, 1e-9);
    EXPECT_EQ(+a90, a90);

    // The compound forms keep the plain sum.
    Angle sum = a270;
    sum += a180;
    // 450 degrees stays above a full turn here, unlike the result of the binary plus, and is still
    // classified as Reflex.
    EXPECT_EQ(sum.radians(), PI_3_2 + PI_1_1);
    EXPECT_EQ(sum.type(), Angle::AngleType::Reflex);
    Angle difference = a30;
    difference -= a90;
    // -60 degrees stays negative, and a negative angle is Reflex too.
    EXPECT_LT(difference.radians(), 0);
    EXPECT_EQ(difference.type(), Angle::AngleType::Reflex);

    EXPECT_LT(a30, a90);
    EXPECT_LE(a90, a90);
    EXPECT_GT(a180, a90);
    EXPECT_GE(a180, a180);
    EXPECT_NE(a30, a90);
    const Angle notANumber = Angle::fromRadians(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(notANumber == notANumber);
    EXPECT_FALSE(notANumber < a30);
}

TEST(Angle, Description)
{
    EXPECT_EQ(Angle::right().description(), "90.0 deg");
    EXPECT_EQ(Angle::zero().description(), "0.0 deg");
    EXPECT_EQ(Angle::fromDegrees(45).description(), "45.0 deg");
}
