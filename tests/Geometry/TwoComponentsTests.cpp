/*
 * Runs one set of arithmetic checks on both CGPoint and CGSize, building and reading them through
 * TwoComponents so that neither type's field names appear.
 */
#include "OrbelFoundation/Core/Sources/Geometry/CGPoint+Geometry.h"
#include "OrbelFoundation/Core/Sources/Geometry/CGSize+Geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

template <class T>
class TwoComponentOperators : public testing::Test {
};

using TwoComponentTypes = testing::Types<CGPoint, CGSize>;
TYPED_TEST_SUITE(TwoComponentOperators, TwoComponentTypes);

template <class T>
constexpr T make(CGFloat first, CGFloat second)
{
    return TwoComponents<T>::make(first, second);
}

} // namespace

TYPED_TEST(TwoComponentOperators, Operators)
{
    using T = TypeParam;
    const T p = make<T>(3, 4);
    const T q = make<T>(1, -2);
    EXPECT_EQ(+p, p);
    EXPECT_EQ(-p, make<T>(-3, -4));
    EXPECT_EQ(p + q, make<T>(4, 2));
    EXPECT_EQ(p - q, make<T>(2, 6));
    EXPECT_EQ(p + 1.0, make<T>(4, 5));
    EXPECT_EQ(1.0 + p, make<T>(4, 5));
    EXPECT_EQ(p - 1.0, make<T>(2, 3));
    // The scalar is the left operand here, so the results are 10 - 3 and 10 - 4.
    EXPECT_EQ(10.0 - p, make<T>(7, 6));
    EXPECT_EQ(p * 2.0, make<T>(6, 8));
    EXPECT_EQ(2.0 * p, make<T>(6, 8));
    EXPECT_EQ(p / 2.0, make<T>(1.5, 2));
    // Each compound assignment works on the result of the one before, so these lines depend on
    // their order.
    T r = p;
    r += q;
    EXPECT_EQ(r, make<T>(4, 2));
    r -= q;
    EXPECT_EQ(r, p);
    r += 1.0;
    EXPECT_EQ(r, make<T>(4, 5));
    r -= 2.0;
    EXPECT_EQ(r, make<T>(2, 3));
    r *= 3.0;
    EXPECT_EQ(r, make<T>(6, 9));
    r /= 3.0;
    EXPECT_EQ(r, make<T>(2, 3));
    // Both components are nonzero, so floating-point division by zero gives infinities, not NaN.
    const T byZero = p / 0.0;
    EXPECT_TRUE(std::isinf(TwoComponents<T>::first(byZero)) && std::isinf(TwoComponents<T>::second(byZero)));
}
