/*
 * Checks sidebar items, buttons and their view from the outside: how pictures and titles are
 * found, how buttons are laid out, and how the selection moves. An item is shared between the test
 * and its button, so a change to the item shows through the button. A click goes from the button's
 * mouseUp to the view, which asks the delegate before it changes the selection and the button
 * states; stepping and assigning leave the delegate out. The image lookup is one static hook for
 * all items, so a test that replaces it has to put it back.
 */
#include "OrbelAppKit/Core/Sources/Components/Sidebar/SidebarView.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSObjectValue+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/OAKit.h"
#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelGraphics/Drawing/CGContext+Drawing.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreGraphics/QtBridge.h"
#include "tests/Support/EventLoop.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QToolTip>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// The pixels don't matter: tests ask only whether an image is there or whether it is the same one.
// Each call builds a new image, so the on, mixed and off pictures of an item can be told apart.
CGImageRef solid()
{
    return CGBitmapContextCreateImage(CGContexts::createRGBBitmapContext(4, 4));
}

// Keeps every index it is asked about or told of, in order and with repeats, so the list sizes
// count the calls. It agrees to each selection until a test sets answer to false.
struct Recorder : SidebarViewDelegate {
    bool answer = true;
    std::vector<std::optional<NSInteger>> asked;
    std::vector<std::optional<NSInteger>> told;
    bool sidebarViewCanSelectIndex(SidebarView&, std::optional<NSInteger> index) override
    {
        asked.push_back(index);
        return answer;
    }
    void sidebarViewDidSelectIndex(SidebarView&, std::optional<NSInteger> index) override { told.push_back(index); }
};

// Fresh items on each call, without image names, so they carry no pictures and only titles, order
// and states are at stake.
std::vector<std::shared_ptr<SidebarItem>> threeItems()
{
    return {std::make_shared<SidebarItem>("Movies", std::nullopt), std::make_shared<SidebarItem>("Grabs", std::nullopt),
            std::make_shared<SidebarItem>("Export", std::nullopt)};
}

// Calls mouseUp directly with no press before it: the release alone is what selects a button.
void click(SidebarButton& button)
{
    const auto event = NSEvent::mouseEventWithType(NSEventType::LeftMouseUp, {1, 1}, NSEventModifierFlags{}, 0, 0, 1);
    button.mouseUp(*event);
}

// The states from the top button down, 1 for on and 0 for off; {0, 1, 0} means that just the
// second button is selected.
std::vector<NSInteger> states(const SidebarView& view)
{
    std::vector<NSInteger> result;
    for (const SidebarButton* button : view.buttons())
        result.push_back(button->state());
    return result;
}

} // namespace

TEST(SidebarItem, ImagesComeFromTheThreeNames)
{
    std::vector<std::string> looked;
    // The lambda records each name in the order it is wanted. A null answer for the mixed picture
    // must not end the search, so the off name still has to follow it.
    SidebarItem::setImageLookup([&](const std::string& name) -> CGImageRef {
        looked.push_back(name);
        return name == "Movies-Mixed" ? nullptr : solid();
    });
    SidebarItem item("Movies", std::string("Movies"));
    // Puts the usual search back. The lambda refers to the local list, so it must not outlive this
    // test. The item keeps the pictures it found when it was built, which is why the checks below
    // still work.
    SidebarItem::setImageLookup(nullptr);
    EXPECT_EQ(looked, (std::vector<std::string>{"Movies-On", "Movies-Mixed", "Movies-Off"}));
    EXPECT_TRUE(item.imageOn());
    EXPECT_FALSE(item.imageMixed());
    EXPECT_TRUE(item.imageOff());

    const SidebarItem plain("Plain", std::nullopt);
    EXPECT_FALSE(plain.imageOn() || plain.imageMixed() || plain.imageOff());
}

TEST(SidebarItem, ImagesAreFoundAsNamedImagesAre)
{
    // The application's images (here the test program's, "SidebarTestIcon-On" and "-Off"; no
    // "-Mixed") drawn at their size, without a word on the console about the missing one.
    testing::internal::CaptureStdout();
    // The pictures are looked up in the constructor, so capturing the output around this one line
    // catches whatever the search prints.
    SidebarItem item("Movies", std::string("SidebarTestIcon"));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "");
    struct Case {
        const char* state;
        CGImageRef image;
        QRgb colour;
    };
    const std::vector<Case> cases = {{"on", item.imageOn(), qRgb(255, 0, 0)},
                                     {"off", item.imageOff(), qRgb(0, 0, 255)}};
    for (const Case& c : cases) {
        ASSERT_TRUE(c.image) << c.state;
        EXPECT_EQ(CGImageGetWidth(c.image), 20u) << c.state;
        EXPECT_EQ(CGImageGetHeight(c.image), 10u) << c.state;
        const QImage picture = QtBridge::toQImage(*c.image);
        // Takes the middle pixel of the 20 x 10 picture, away from the edges, and masks off the
        // alpha byte so that just red, green and blue are compared.
        EXPECT_EQ(picture.pixel(10, 5) & 0xffffff, c.colour & 0xffffff) << c.state;
    }
    EXPECT_FALSE(item.imageMixed());

    // A name nothing answers leaves all three none.
    const SidebarItem unknown("Unknown", std::string("NoSuchSidebarPicture"));
    EXPECT_FALSE(unknown.imageOn() || unknown.imageMixed() || unknown.imageOff());
}

TEST(SidebarButton, TheToolTipIsTheItemsTitleWhenItShows)
{
    NSWindow window(CGRectMake(0, 0, 200, 200), NSWindowStyleMaskTitled);
    auto* button = new SidebarButton(CGRectMake(10, 10, 60, 60));
    window.contentView()->addSubview(button);
    window.makeKeyAndOrderFront(nullptr);
    auto item = std::make_shared<SidebarItem>("Movies", std::nullopt);
    button->setItem(item);

    const auto showToolTip = [&] {
        // A tip left from the round before would pass for a new one. Hiding may take a moment, so
        // the event loop runs until the tip is gone, for at most five seconds.
        QToolTip::hideText();
        EXPECT_TRUE(OrbelTest::runEventLoopUntil([] { return !QToolTip::isVisible(); }, 5000));
        const QPoint local(30, 30);
        QHelpEvent event(QEvent::ToolTip, local, button->mapToGlobal(local));
        // sendEvent delivers the event before it returns, so the tip can be read at once. The
        // point (30, 30) is the middle of the 60 x 60 button.
        QApplication::sendEvent(button, &event);
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string("(no tool tip)");
    };
    // Renamed after the button took its item: the new title shows, without a refresh.
    const std::vector<std::string> titles = {"Movies", "Holiday movies", "Grabs"};
    for (const std::string& title : titles) {
        item->setTitle(title);
        EXPECT_EQ(showToolTip(), title);
    }
    // No item: no tool tip.
    button->setItem(nullptr);
    EXPECT_EQ(showToolTip(), "(no tool tip)");
    // The tool tip belongs to the whole application, so it is taken down before the next test.
    QToolTip::hideText();
}

TEST(SidebarItem, DefaultTitleIsTheLibrarysText)
{
    // The library's own table, not the application's: the key must not come back untranslated.
    const SidebarItem untitled;
    // Both checks are needed: a missing key that came back as itself could pass the second one,
    // but not this one.
    EXPECT_EQ(untitled.title(), "Item");
    EXPECT_EQ(untitled.title(), local(*OAKit::bundle(), "SidebarItem.DefaultTitle"));
    EXPECT_FALSE(untitled.imageOn() || untitled.imageMixed() || untitled.imageOff());
}

TEST(SidebarView, ButtonsStackFromTheTop)
{
    SidebarView view(CGRectMake(0, 0, 80, 300));
    view.setItems(threeItems());
    ASSERT_EQ(view.buttons().size(), 3u);
    // Each step down is a button of 60 and a gap of 10, counted from the top edge with y up: 300 -
    // 70 = 230, then 160, then 90. Across, the button is centred: (80 - 60) / 2 = 10.
    const std::vector<CGFloat> ys = {230, 160, 90};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(CGRectEqualToRect(view.buttons()[i]->frame(), CGRectMake(10, ys[i], 60, 60))) << i;
        EXPECT_EQ(view.buttons()[i]->index(), static_cast<NSInteger>(i));
        EXPECT_EQ(view.buttons()[i]->autoresizingMask(), 12u);
    }
    EXPECT_EQ(states(view), (std::vector<NSInteger>{0, 0, 0}));
    EXPECT_FALSE(view.selectedIndex());

    // New sizes apply when the owner asks; the buttons and the selection stay.
    view.setSelectedIndex(1);
    const SidebarButton* first = view.buttons()[0];
    view.setButtonSize({40, 40});
    view.setMargin(5);
    view.updateButtonsFrame();
    EXPECT_EQ(view.buttons()[0], first);
    // Across: (80 - 40) / 2 = 20. Down: two buttons of 40 and 15 points of gaps give 300 - 80 - 15
    // = 205. Before, the two gaps came to 20, so the new margin of 5 does not stand for both of
    // them.
    EXPECT_TRUE(CGRectEqualToRect(view.buttons()[1]->frame(), CGRectMake(20, 205, 40, 40)));
    EXPECT_EQ(view.selectedIndex(), 1);
}

TEST(SidebarView, ClicksAskTheDelegateFirst)
{
    SidebarView view(CGRectMake(0, 0, 80, 300));
    view.setItems(threeItems());
    Recorder delegate;
    view.setDelegate(&delegate);

    click(*view.buttons()[1]);
    EXPECT_EQ(view.selectedIndex(), 1);
    EXPECT_EQ(states(view), (std::vector<NSInteger>{0, 1, 0}));
    EXPECT_EQ(view.selectedTitle(), "Grabs");
    EXPECT_EQ(delegate.told.size(), 1u);

    // The selected button: nothing asked.
    click(*view.buttons()[1]);
    EXPECT_EQ(delegate.asked.size(), 1u);

    // A refusal leaves the selection and the states as they were, and the delegate is not told, so
    // told stays at one entry.
    delegate.answer = false;
    click(*view.buttons()[2]);
    EXPECT_EQ(view.selectedIndex(), 1);
    EXPECT_EQ(states(view), (std::vector<NSInteger>{0, 1, 0}));
    EXPECT_EQ(delegate.told.size(), 1u);

    // Without a delegate nobody can refuse, and the click selects.
    view.setDelegate(nullptr);
    click(*view.buttons()[2]);
    EXPECT_EQ(view.selectedIndex(), 2);
}

TEST(SidebarView, SteppingAndAssigning)
{
    SidebarView view(CGRectMake(0, 0, 80, 300));
    view.setItems(threeItems());
    Recorder delegate;
    view.setDelegate(&delegate);

    // With nothing selected there is no place to step from, so neither direction picks a button.
    view.selectNext(nullptr);
    view.selectPrevious(nullptr);
    EXPECT_FALSE(view.selectedIndex());
    view.setSelectedIndex(2);
    // The last button is selected: stepping on stays there and does not wrap round to the first.
    view.selectNext(nullptr);
    EXPECT_EQ(view.selectedIndex(), 2);
    // Three steps back from 2 give 1, 0 and 0 again, as the first button is the other end.
    view.selectPrevious(nullptr);
    view.selectPrevious(nullptr);
    view.selectPrevious(nullptr);
    EXPECT_EQ(view.selectedIndex(), 0);
    EXPECT_EQ(states(view), (std::vector<NSInteger>{1, 0, 0}));

    // An index past the three items is accepted without a failure: no button is on and there is no
    // title.
    view.setSelectedIndex(9);
    EXPECT_EQ(states(view), (std::vector<NSInteger>{0, 0, 0}));
    EXPECT_FALSE(view.selectedTitle());

    view.setSelectedIndex(1);
    // New items clear the selection, even though index 1 exists in the new list too.
    view.setItems(threeItems());
    EXPECT_FALSE(view.selectedIndex());
    view.setItems({});
    EXPECT_TRUE(view.buttons().empty());
    // The delegate was set throughout, so the empty lists show that steps, assignments and new
    // items never reached it.
    EXPECT_TRUE(delegate.asked.empty());
    EXPECT_TRUE(delegate.told.empty());
}

TEST(SidebarButton, HoverAndStateImages)
{
    auto item = std::make_shared<SidebarItem>("Movies", std::nullopt);
    item->setImageOn(solid());
    item->setImageMixed(solid());
    item->setImageOff(solid());
    SidebarButton button(CGRectMake(0, 0, 60, 60));
    button.setItem(item);
    button.updateState();
    EXPECT_EQ(button.imageLayer()->contents(), item->imageOff());
    EXPECT_EQ(button.toolTip(), "Movies");

    const auto enter = NSEvent::mouseEventWithType(NSEventType::MouseMoved, {1, 1}, NSEventModifierFlags{}, 0, 0, 0);
    // Hovering turns an off button to mixed, and leaving turns it back to off. A button that is on
    // keeps its state and picture, as the second entry below shows.
    button.mouseEntered(*enter);
    EXPECT_EQ(button.state(), NSControlStateValueMixed);
    EXPECT_EQ(button.imageLayer()->contents(), item->imageMixed());
    button.mouseExited(*enter);
    EXPECT_EQ(button.state(), NSControlStateValueOff);

    button.setState(NSControlStateValueOn);
    button.mouseEntered(*enter);
    EXPECT_EQ(button.state(), NSControlStateValueOn);
    EXPECT_EQ(button.imageLayer()->contents(), item->imageOn());

    // 2 is none of the off, on and mixed values, so no picture belongs to it and the layer is
    // emptied.
    button.setState(2);
    EXPECT_FALSE(button.imageLayer()->contents());

    SidebarButton bare(CGRectMake(0, 0, 60, 60));
    bare.setState(NSControlStateValueOn);
    EXPECT_FALSE(bare.imageLayer()->contents());
    EXPECT_EQ(bare.toolTipText(), "");
    // No sidebar: a click does nothing.
    click(bare);
}

// The sidebar, the image layer and both states by name, as interface files and bindings reach
// them, like the other components' keys.
TEST(SidebarButton, ItsSidebarImageLayerAndStatesAreReachableByName)
{
    auto item = std::make_shared<SidebarItem>("Movies", std::nullopt);
    item->setImageOn(solid());
    item->setImageOff(solid());
    SidebarButton button(CGRectMake(0, 0, 60, 60));
    button.setItem(item);

    // Held by a unique_ptr so that the test can destroy the sidebar while the button still refers
    // to it.
    auto sidebar = std::make_unique<SidebarView>(CGRectMake(0, 0, 80, 300));
    EXPECT_TRUE(button.valueForKey("sidebarView").isNull());
    EXPECT_TRUE(button.setValueForKey(weakObjectValue(sidebar.get()), "sidebarView"));
    EXPECT_EQ(button.sidebarView(), sidebar.get());
    EXPECT_EQ(referencedObjectOfClass<SidebarView>(button.valueForKey("sidebarView")), sidebar.get());
    // A value of the wrong class is refused with false, and the sidebar set before stays.
    EXPECT_FALSE(button.setValueForKey(weakObjectValue(&button), "sidebarView")) << "a button is no sidebar";
    EXPECT_EQ(button.sidebarView(), sidebar.get());
    sidebar.reset();
    EXPECT_EQ(button.sidebarView(), nullptr) << "held weakly";

    // The state by name shows its image; the stored state alone shows nothing new.
    EXPECT_EQ(button.valueForKey("state"), NSObjectValue(NSInteger(NSControlStateValueOff)));
    EXPECT_TRUE(button.setValueForKey(NSObjectValue(NSInteger(NSControlStateValueOn)), "state"));
    EXPECT_EQ(button.state(), NSControlStateValueOn);
    EXPECT_EQ(button.imageLayer()->contents(), item->imageOn());
    // Writes the stored state past the step that picks a picture: the button now reads as off
    // while its layer still holds the on picture.
    EXPECT_TRUE(button.setValueForKey(NSObjectValue(NSInteger(NSControlStateValueOff)), "privateState"));
    EXPECT_EQ(button.valueForKey("privateState"), NSObjectValue(NSInteger(NSControlStateValueOff)));
    EXPECT_EQ(button.state(), NSControlStateValueOff);
    EXPECT_EQ(button.imageLayer()->contents(), item->imageOn());
    EXPECT_FALSE(button.setValueForKey(NSObjectValue("on"), "state"));

    // Another image layer takes the former one's place and shows the current state.
    const std::shared_ptr<CALayer> former = button.imageLayer();
    EXPECT_EQ(*button.valueForKey("imageLayer").boxedValue<std::shared_ptr<CALayer>>(), former);
    const auto layer = CALayer::layer();
    EXPECT_TRUE(button.setValueForKey(NSObjectValue::box(layer), "imageLayer"));
    EXPECT_EQ(button.imageLayer(), layer);
    EXPECT_EQ(former->superlayer(), nullptr);
    EXPECT_EQ(layer->superlayer(), button.layer().get());
    // The new layer gets the off picture, though the former one still held the on picture: the
    // choice is made afresh from the current state and not copied over.
    EXPECT_EQ(layer->contents(), item->imageOff());
    EXPECT_FALSE(button.setValueForKey(NSObjectValue(1), "imageLayer"));
    EXPECT_EQ(button.imageLayer(), layer);
}
