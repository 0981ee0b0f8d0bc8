/*
 * Checks the helpers that wrap work in a CATransaction, and the timing functions. The transaction
 * tests follow the nesting depth, the inherited settings and the moment a completion block runs.
 * They share the transaction state, so each brings the depth back to 0 before it ends.
 */
#include "OrbelGraphics/Drawing/CAMediaTimingFunction+Animation.h"
#include "OrbelGraphics/Drawing/CATransaction+Animation.h"
#include "tests/Drawing/DrawingTestSupport.h"

TEST(Animation, DisablingRunsTheWorkInATransactionOfItsOwn)
{
    EXPECT_FALSE(CATransaction::disableActions());
    bool ran = false;
    int completions = 0;
    CATransactions::disableAnimation([&] {
        ran = true;
        // No transaction was open before the call, so the helper's own one makes the depth 1.
        EXPECT_EQ(CATransaction::depth(), 1);
        EXPECT_TRUE(CATransaction::disableActions());
        CATransaction::setCompletionBlock([&] { ++completions; });
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(completions, 1); // committed before the call returned
    EXPECT_EQ(CATransaction::depth(), 0);
    EXPECT_FALSE(CATransaction::disableActions());

    // Work that does nothing still opens and commits a transaction.
    CATransaction::begin();
    // This block belongs to the outer transaction. The count goes from 1 to 2 with the outer
    // commit, and the inner helper must leave the depth at 1.
    CATransaction::setCompletionBlock([&] { ++completions; });
    CATransactions::disableAnimation([] {});
    EXPECT_EQ(CATransaction::depth(), 1);
    CATransaction::commit();
    EXPECT_EQ(completions, 2);
    // A null function is accepted and leaves no transaction open.
    CATransactions::disableAnimation(nullptr);
    EXPECT_EQ(CATransaction::depth(), 0);
}

TEST(Animation, DurationsHoldForTheWorkAndWhatItNests)
{
    EXPECT_EQ(CATransaction::animationDuration(), 0.25);
    CATransactions::animateWithDuration(0.6, [] {
        EXPECT_EQ(CATransaction::animationDuration(), 0.6);
        CATransactions::disableAnimation([] {
            EXPECT_EQ(CATransaction::animationDuration(), 0.6); // inherited
            EXPECT_TRUE(CATransaction::disableActions());
        });
        // The setting ended with the nested transaction and did not leak into this one.
        EXPECT_FALSE(CATransaction::disableActions());
        CATransactions::animateWithDuration(1.5, [] { EXPECT_EQ(CATransaction::animationDuration(), 1.5); });
        EXPECT_EQ(CATransaction::animationDuration(), 0.6);
    });
    EXPECT_EQ(CATransaction::animationDuration(), 0.25);
    // A commit without a transaction changes nothing.
    CATransaction::commit();
    EXPECT_EQ(CATransaction::depth(), 0);
}

TEST(Animation, TimingFunctions)
{
    const auto first = CAMediaTimingFunctions::linear();
    const auto second = CAMediaTimingFunctions::linear();
    ASSERT_TRUE(first && second);
    // Two calls need not return the same object, so the four control points are compared and not
    // the pointers.
    for (std::size_t i = 0; i < 4; ++i) {
        float a[2] = {}, b[2] = {};
        first->getControlPointAtIndex(i, a);
        second->getControlPointAtIndex(i, b);
        EXPECT_EQ(a[0], b[0]);
        EXPECT_EQ(a[1], b[1]);
    }
    float point[2] = {};
    const auto ease = CAMediaTimingFunctions::easeInEaseOut();
    // Indexes 0 and 3 are the fixed ends of the curve, 1 and 2 the points that shape it.
    ease->getControlPointAtIndex(1, point);
    EXPECT_FLOAT_EQ(point[0], 0.42f);
    EXPECT_FLOAT_EQ(point[1], 0.0f);
    ease->getControlPointAtIndex(2, point);
    EXPECT_FLOAT_EQ(point[0], 0.58f);
    EXPECT_FLOAT_EQ(point[1], 1.0f);
    // The curve is symmetric about its middle, so half the time gives half the progress. It starts
    // slowly: at 0.2 the value is only about 0.08.
    EXPECT_NEAR(ease->valueAt(0.5), 0.5, 1e-6);
    EXPECT_LT(ease->valueAt(0.2), 0.2);
    EXPECT_NEAR(first->valueAt(0.3), 0.3, 1e-9);
    // Input outside 0...1 is held at the ends.
    EXPECT_EQ(first->valueAt(-1), 0);
    EXPECT_EQ(first->valueAt(2), 1);
    // An unknown name gives null instead of a default curve.
    EXPECT_FALSE(CAMediaTimingFunction::functionWithName("bouncy"));
}
