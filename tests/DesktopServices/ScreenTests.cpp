/*
 * Checks the backing scale that drawing code reads and the frames of the screens. Made-up screen
 * descriptions replace the real ones through a static override, and the scale is then read on the
 * main thread and on a helper thread. The last test uses the platform's own screens, so the others
 * must end their override.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSScreen+Extension.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The visible frame equals the full frame, as on a screen without panels.
NSScreen::Description screen(CGFloat scale, CGRect frame = CGRectMake(0, 0, 1280, 800))
{
    NSScreen::Description d;
    d.frame = frame;
    d.visibleFrame = frame;
    d.backingScaleFactor = scale;
    return d;
}

CGFloat scaleOffTheMainThread()
{
    CGFloat seen = 0;
    std::thread task([&] { seen = NSScreens::scale(); });
    // Joining first makes the helper's write to seen visible here, so a plain variable is enough.
    task.join();
    return seen;
}

} // namespace

TEST(Screens, TheScaleIsTheLargestBackingFactorAndAtLeastOne)
{
    struct Case {
        std::vector<CGFloat> factors;
        CGFloat scale;
    };
    // An empty list and a factor of 0.5 both give 1, the lower bound. In the last case 3.0 stands
    // in the middle, so taking the first or last factor would fail.
    const Case cases[] = {{{1.0, 2.0}, 2.0}, {{1.0}, 1.0}, {{}, 1.0}, {{0.5}, 1.0}, {{1.5, 3.0, 2.0}, 3.0}};
    for (const Case& c : cases) {
        std::vector<NSScreen::Description> screens;
        for (CGFloat factor : c.factors)
            screens.push_back(screen(factor));
        NSScreen::setScreensForTesting(screens);
        EXPECT_EQ(NSScreens::scale(), c.scale);
    }
    NSScreen::setScreensForTesting(std::nullopt);
}

TEST(Screens, TasksReadTheScaleTheMainThreadKeepsUpToDate)
{
    NSScreen::setScreensForTesting(std::vector<NSScreen::Description>{screen(1.0)});
    EXPECT_EQ(NSScreens::scale(), 1.0);
    EXPECT_EQ(scaleOffTheMainThread(), 1.0);
    // A screen added: the value tasks read changes without another call on the main thread.
    NSScreen::setScreensForTesting(std::vector<NSScreen::Description>{screen(1.0), screen(2.0)});
    EXPECT_EQ(scaleOffTheMainThread(), 2.0);
    // An empty list is still an override, with no screens, and the scale falls back to 1; nullopt
    // below ends the override.
    NSScreen::setScreensForTesting(std::vector<NSScreen::Description>{});
    EXPECT_EQ(scaleOffTheMainThread(), 1.0);
    NSScreen::setScreensForTesting(std::nullopt);
}

TEST(Screens, FramesHaveTheirOriginAtTheBottomLeftOfThePrimaryScreen)
{
    const auto screens = NSScreen::screens();
    ASSERT_FALSE(screens.empty()); // the offscreen platform has one
    const auto main = NSScreen::mainScreen();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->frame().origin, CGPointZero);
    EXPECT_GT(main->frame().size.width, 0);
    // Panels can take room from the visible frame, so it is checked for containment, not for
    // equality.
    EXPECT_TRUE(CGRectContainsRect(main->frame(), main->visibleFrame()));
    EXPECT_GE(main->backingScaleFactor(), 1.0);
}
