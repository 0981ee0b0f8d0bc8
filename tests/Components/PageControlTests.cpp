/*
 * Checks a row of page dots: where the dots lie, which one a click picks, what the delegate is
 * asked and told, and how dark each dot is drawn. Clicks are mouse-up events handed straight to
 * the control, which turns the x position into a page, asks the delegate and, if allowed, changes
 * the page and tells it. Setting the page from code tells the delegate nothing. Colours are read
 * back from a grabbed picture.
 */
#include "OrbelAppKit/Core/Sources/Components/PageControl/PageControl.h"
#include "Platform/AppKit/NSEvent.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Recorder : PageControlDelegate {
    bool answer = true;
    std::vector<NSInteger> asked;
    std::vector<NSInteger> told;
    bool pageControlCanSelectPage(PageControl&, NSInteger page) override
    {
        // Noted before answering, so a refused page still shows up in asked but not in told.
        asked.push_back(page);
        return answer;
    }
    void pageControlDidSelectPage(PageControl&, NSInteger page) override { told.push_back(page); }
};

void clickAt(PageControl& control, CGFloat x)
{
    const auto event = NSEvent::mouseEventWithType(NSEventType::LeftMouseUp, {x, 5}, NSEventModifierFlags{}, 0, 0, 1);
    control.mouseUp(*event);
}

// The grey level of the pixel at a point of the control's y-up coordinates.
int greyAt(const QImage& image, CGFloat x, CGFloat y, CGFloat height)
{
    // Picture rows count from the top, so y is turned over: y 5 in a height of 20 is row 15. A y
    // of 0 would give row 20, one past the last, so y must be above 0.
    return qGray(image.pixel(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(height - y))));
}

} // namespace

TEST(PageControl, DotsAreCentredSquaresAsHighAsTheControl)
{
    PageControl control(CGRectMake(0, 0, 200, 10));
    control.setNumberOfPages(5);
    // Five squares of 10 take 50 of the 200 points, which leaves 75 on each side.
    const std::vector<CGFloat> starts = {75, 85, 95, 105, 115};
    for (NSInteger i = 0; i < 5; ++i)
        EXPECT_TRUE(CGRectEqualToRect(control.squareForPage(i), CGRectMake(starts[i], 0, 10, 10))) << i;
}

TEST(PageControl, ClicksPickTheDotUnderThePointer)
{
    struct Case {
        CGFloat x;
        NSInteger page;
    };
    // A dot owns its left edge but not its right one: 85 belongs to page 1, and 125 to none. 74.9
    // must give -1, although cutting (74.9 - 75) / 10 towards zero would give page 0.
    const std::vector<Case> cases = {{97, 2}, {75, 0}, {85, 1}, {124.9, 4}, {50, -1}, {130, -1}, {74.9, -1}, {125, -1}};
    PageControl control(CGRectMake(0, 0, 200, 10));
    control.setNumberOfPages(5);
    for (const Case& c : cases)
        EXPECT_EQ(control.pageAtX(c.x), c.page) << c.x;

    Recorder delegate;
    control.setDelegate(&delegate);
    clickAt(control, 97);
    EXPECT_EQ(control.currentPage(), 2);
    EXPECT_EQ(delegate.asked, std::vector<NSInteger>{2});
    EXPECT_EQ(delegate.told, std::vector<NSInteger>{2});
    // Both clicks miss the row of dots, so the delegate is not even asked and the count stays at
    // one.
    clickAt(control, 50);
    clickAt(control, 130);
    EXPECT_EQ(delegate.asked.size(), 1u);
    // The current page's dot is asked and told again.
    clickAt(control, 97);
    EXPECT_EQ(delegate.told, (std::vector<NSInteger>{2, 2}));
}

TEST(PageControl, RefusingDelegateKeepsThePage)
{
    PageControl control(CGRectMake(0, 0, 200, 10));
    control.setNumberOfPages(5);
    Recorder delegate;
    delegate.answer = false;
    control.setDelegate(&delegate);
    clickAt(control, 117);
    EXPECT_EQ(control.currentPage(), 0);
    EXPECT_EQ(delegate.asked, std::vector<NSInteger>{4});
    EXPECT_TRUE(delegate.told.empty());

    // With no delegate there is nobody to refuse, so the same click now selects: (117 - 75) / 10
    // is 4.2, which is page 4.
    control.setDelegate(nullptr);
    clickAt(control, 117);
    EXPECT_EQ(control.currentPage(), 4);
}

TEST(PageControl, NoPagesIgnoreClicksAndSettingFromCodeTellsNobody)
{
    // A negative count must act like zero: there is no dot to hit, even in the middle of the
    // control.
    for (NSInteger count : {0, -3}) {
        PageControl control(CGRectMake(0, 0, 200, 10));
        control.setNumberOfPages(count);
        Recorder delegate;
        control.setDelegate(&delegate);
        clickAt(control, 100);
        EXPECT_TRUE(delegate.asked.empty());
        control.setCurrentPage(3);
        EXPECT_TRUE(control.needsDisplay());
        EXPECT_TRUE(delegate.told.empty());
    }
}

TEST(PageControl, CurrentDotIsDarkerByPixel)
{
    // Page 7 lies beyond the five dots. It is accepted as the current page, and then no dot is
    // dark.
    struct Case {
        NSInteger current;
        std::vector<int> greys;
    };
    // Grey 0.45 and 0.85 of 255, over the white first fill.
    const std::vector<Case> cases = {
        {2, {217, 217, 115, 217, 217}},
        {7, {217, 217, 217, 217, 217}},
        {0, {115, 217, 217, 217, 217}},
    };
    for (const Case& c : cases) {
        PageControl control(CGRectMake(0, 0, 200, 20));
        control.setNumberOfPages(5);
        control.setCurrentPage(c.current);
        const QImage image = control.grab().toImage();
        // The points are used directly as pixel positions below, which holds only if the picture
        // has the control's own height.
        ASSERT_EQ(image.height(), 20);
        for (NSInteger i = 0; i < 5; ++i) {
            const CGRect square = control.squareForPage(i);
            // The squares are 20 wide here, so 10 from the left edge at a height of 10 is the
            // centre of the dot.
            const int grey = greyAt(image, square.origin.x + 10, 10, 20);
            EXPECT_NEAR(grey, c.greys[static_cast<std::size_t>(i)], 3) << "page " << i << " current " << c.current;
        }
        // Between dots nothing is drawn over the window's background.
        const CGRect first = control.squareForPage(0);
        EXPECT_NE(greyAt(image, first.origin.x + 0.5, 10, 20), 115);
    }
}

TEST(PageControl, InterfaceFilesSetItsPagesAsNumbersAndTheViewKeysStillReachIt)
{
    PageControl control(CGRectMake(0, 0, 200, 10));
    EXPECT_EQ(control.valueForKey("numberOfPages"), NSObjectValue(0));
    EXPECT_EQ(control.valueForKey("currentPage"), NSObjectValue(0));
    EXPECT_TRUE(control.setValueForKey(NSObjectValue(5), "numberOfPages"));
    // A whole number given as a double is taken too, and reads back equal to the integer 2.
    EXPECT_TRUE(control.setValueForKey(NSObjectValue(2.0), "currentPage"));
    EXPECT_EQ(control.numberOfPages(), 5);
    EXPECT_EQ(control.currentPage(), 2);
    EXPECT_EQ(control.valueForKey("numberOfPages"), NSObjectValue(5));
    EXPECT_EQ(control.valueForKey("currentPage"), NSObjectValue(2));
    EXPECT_FALSE(control.setValueForKey(NSObjectValue("3"), "currentPage")) << "not a number";
    EXPECT_FALSE(control.setValueForKey(NSObjectValue(), "numberOfPages")) << "not a number";
    EXPECT_EQ(control.currentPage(), 2);
    EXPECT_EQ(control.numberOfPages(), 5);
    EXPECT_TRUE(control.valueForKey("noSuchKey").isNull());
    EXPECT_FALSE(control.setValueForKey(NSObjectValue(1), "noSuchKey"));
}
