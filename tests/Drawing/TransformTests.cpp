/*
 * Checks the transform helpers against each other and against results worked out by hand. One rule
 * joins them: a product applies its left factor first, and translate, scale and rotate put their
 * new step before the transform they are given. The in-place forms must give the same values as
 * the forms that return a copy. Whole numbers are compared exactly, while points that pass through
 * sines and cosines mostly get a tolerance of 1e-12.
 */
#include "OrbelGraphics/Drawing/CGAffineTransform+Drawing.h"
#include "tests/Drawing/DrawingTestSupport.h"

#include <numbers>

TEST(Transforms, IdentityAndTheInitializers)
{
    EXPECT_TRUE(isIdentity(CGAffineTransforms::identity()));
    EXPECT_TRUE(isIdentity(CGAffineTransforms::withTxTy(0, 0)));
    // An exact comparison works here because the cosine of 0 is exactly 1 and its sine exactly 0.
    EXPECT_TRUE(CGAffineTransforms::withRad(0) == CGAffineTransforms::identity());
    EXPECT_TRUE(CGAffineTransforms::withSxy(2) == CGAffineTransforms::withSxSy(2, 2));
    EXPECT_TRUE(CGAffineTransforms::withSxy(CGPointMake(2, 2)) == CGAffineTransforms::withSxSy(2, 2));
    EXPECT_TRUE(CGAffineTransforms::withTxy(3) == CGAffineTransforms::withTxTy(3, 3));
    EXPECT_TRUE(CGAffineTransforms::withTxy(CGPointMake(3, 4)) == CGAffineTransforms::withTxTy(3, 4));
}

TEST(Transforms, ProductsAndInPlaceFormsAgree)
{
    // Six different values, so that a swapped coefficient changes the result. Neither this nor the
    // next transform is symmetric, and their product depends on the order.
    const CGAffineTransform t = CGAffineTransformMake(1, 2, 3, 4, 5, 6);
    const CGAffineTransform u = CGAffineTransforms::withRad(0.3) * CGAffineTransforms::withTxTy(7, -2);
    const CGAffineTransform product = t * u;
    EXPECT_TRUE(product == concat(t, u));
    CGAffineTransform multiplied = t;
    multiplied *= u;
    EXPECT_TRUE(multiplied == product);
    CGAffineTransform concatenated = t;
    concatInPlace(concatenated, u);
    EXPECT_TRUE(concatenated == product);

    // Kept to show that none of the four calls below changes its argument.
    const CGAffineTransform before = t;
    const CGAffineTransform translated = translate(t, 1, 2);
    const CGAffineTransform scaled = scale(t, 3);
    const CGAffineTransform rotated = rotate(t, 1);
    const CGAffineTransform concatenatedCopy = concat(t, u);
    EXPECT_TRUE(t == before);

    // The new step comes first, then t; with whole numbers the products are exact.
    EXPECT_TRUE(translated == CGAffineTransforms::withTxTy(1, 2) * t);
    // The offset (1, 2) goes through the linear part of t: x is 1*1 + 2*3 + 5 = 12 and y is 1*2 +
    // 2*4 + 6 = 16. Added after t it would give 6 and 8.
    EXPECT_TRUE(translated == CGAffineTransformMake(1, 2, 3, 4, 12, 16));
    EXPECT_TRUE(scaled == CGAffineTransforms::withSxy(3) * t);
    // Only the four linear values are tripled. The offset (5, 6) stays, because the scaling
    // happens before t adds it.
    EXPECT_TRUE(scaled == CGAffineTransformMake(3, 6, 9, 12, 5, 6));
    const CGPoint p = CGPointMake(2, -1);
    // Rotation involves rounded sines, so this compares where a point lands, with a tolerance,
    // instead of comparing the matrices.
    const CGPoint rotatedPoint = CGPointApplyAffineTransform(p, rotated);
    const CGPoint rotatedFirst =
        CGPointApplyAffineTransform(CGPointApplyAffineTransform(p, CGAffineTransforms::withRad(1)), t);
    EXPECT_NEAR(rotatedPoint.x, rotatedFirst.x, 1e-12);
    EXPECT_NEAR(rotatedPoint.y, rotatedFirst.y, 1e-12);
    // Concatenating maps by t first, then by u.
    const CGPoint concatenatedPoint = CGPointApplyAffineTransform(p, concatenatedCopy);
    const CGPoint tThenU = CGPointApplyAffineTransform(CGPointApplyAffineTransform(p, t), u);
    EXPECT_NEAR(concatenatedPoint.x, tThenU.x, 1e-12);
    EXPECT_NEAR(concatenatedPoint.y, tThenU.y, 1e-12);

    const struct {
        // Each row pairs an in-place call with the returning call of the same arguments. Lambdas
        // without captures convert to plain function pointers, and they also settle which overload
        // is meant.
        void (*inPlace)(CGAffineTransform&);
        CGAffineTransform (*returning)(const CGAffineTransform&);
    } pairs[] = {
        {[](CGAffineTransform& x) { translateInPlace(x, 2); },
         [](const CGAffineTransform& x) { return translate(x, 2); }},
        {[](CGAffineTransform& x) { translateInPlace(x, CGPointMake(2, 3)); },
         [](const CGAffineTransform& x) { return translate(x, CGPointMake(2, 3)); }},
        {[](CGAffineTransform& x) { translateInPlace(x, 2, 3); },
         [](const CGAffineTransform& x) { return translate(x, 2, 3); }},
        {[](CGAffineTransform& x) { scaleInPlace(x, 2); }, [](const CGAffineTransform& x) { return scale(x, 2); }},
        {[](CGAffineTransform& x) { scaleInPlace(x, CGPointMake(2, 3)); },
         [](const CGAffineTransform& x) { return scale(x, CGPointMake(2, 3)); }},
        {[](CGAffineTransform& x) { scaleInPlace(x, 2, 3); },
         [](const CGAffineTransform& x) { return scale(x, 2, 3); }},
        {[](CGAffineTransform& x) { rotateInPlace(x, 0.7); },
         [](const CGAffineTransform& x) { return rotate(x, 0.7); }},
    };
    for (const auto& pair : pairs) {
        // A fresh copy for each pair keeps one change from carrying over into the next.
        CGAffineTransform changed = t;
        pair.inPlace(changed);
        EXPECT_TRUE(changed == pair.returning(t));
    }
}

TEST(Transforms, TheNewStepComesFirst)
{
    const CGPoint p = CGPointMake(1, 0);
    // The calls are nested in the reverse of the order in which a point meets them. The 1 is
    // doubled to 2 and then moved to 12; in the second case it is moved to 11 and then doubled to
    // 22.
    const auto scaledThenTranslated = scale(translate(CGAffineTransforms::identity(), 10, 0), 2, 2);
    EXPECT_TRUE(CGPointApplyAffineTransform(p, scaledThenTranslated) == CGPointMake(12, 0));
    const auto translatedThenScaled = translate(scale(CGAffineTransforms::identity(), 2, 2), 10, 0);
    EXPECT_TRUE(CGPointApplyAffineTransform(p, translatedThenScaled) == CGPointMake(22, 0));

    // Translating by (w, 0) and then scaling by (-1, 1) mirrors first: x becomes w - x.
    CGAffineTransform mirror = CGAffineTransforms::identity();
    translateInPlace(mirror, 100, 0);
    scaleInPlace(mirror, -1, 1);
    // The x of 30 becomes -30 and then 70, while y keeps its 7.
    EXPECT_TRUE(CGPointApplyAffineTransform(CGPointMake(30, 7), mirror) == CGPointMake(70, 7));

    // A product translates and then rotates.
    const auto product = CGAffineTransforms::withTxTy(1, 0) * CGAffineTransforms::withRad(std::numbers::pi / 2);
    // The origin moves to (1, 0) and a quarter turn takes it to (0, 1). Rotating first would leave
    // it at (1, 0), so the result shows the order.
    const CGPoint q = CGPointApplyAffineTransform(CGPointMake(0, 0), product);
    EXPECT_NEAR(q.x, 0, 1e-12);
    EXPECT_NEAR(q.y, 1, 1e-12);
}
