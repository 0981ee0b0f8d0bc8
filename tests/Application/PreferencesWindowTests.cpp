/*
 * Exercises the preferences window and its General panel: the shared controller, the panel's
 * texts, the link between its controls and the settings in Defaults, and the pixels drawn on
 * screen. Two tests reach the panel through the shared controller, whose state outlives a test;
 * the other two make a panel of their own. Settings are written before the panel is made, then
 * clicks and choices are checked by reading Defaults back. The picture test takes one screenshot
 * of the whole window and cuts out the part belonging to each view.
 */
#include "Kadrix/Core/Sources/Document/ApplicationConstants.h"
#include "Kadrix/Core/Sources/Preferences/PreferencesGeneralViewController.h"
#include "Kadrix/Core/Sources/Preferences/PreferencesWindowController.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Proxy.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSPopUpButton.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Foundation/NSBundle.h"
#include "tests/Support/TestEnvironment.h"
#include "tests/Support/WindowScreenshot.h"

#include <QCheckBox>
#include <QImage>
#include <QStyle>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

TEST(PreferencesWindow, OneSharedControllerWithTheGeneralPanelAsSegments)
{
    PreferencesWindowController& controller = PreferencesWindowController::sharedController();
    EXPECT_EQ(&PreferencesWindowController::sharedController(), &controller);
    EXPECT_TRUE(controller.showToolbarItemsAsSegmentedControl);
    ASSERT_EQ(controller.panels.size(), 1u);
    EXPECT_EQ(controller.panels.front()->preferenceIdentifier(), "GeneralPreferencesIdentifier");
    // No call here picks a panel, so the controller has to activate the first one by itself, and
    // its view has to be the window's content.
    EXPECT_EQ(controller.activatedPanel(), controller.panels.front().get());
    ASSERT_NE(controller.window(), nullptr);
    EXPECT_EQ(controller.window()->contentView(), controller.panels.front()->view());
}

TEST(PreferencesWindow, TheGeneralPanelsTextsAreFixedWhenItIsMade)
{
    PreferencesGeneralViewController panel;
    EXPECT_EQ(panel.preferenceTitle(), "General");
    EXPECT_EQ(panel.preferenceToolTip(), "General preferences");
    EXPECT_NE(panel.preferenceIcon(), nullptr);
    // Another language afterwards changes nothing of this panel.
    NSBundle::setPreferredLanguages({"fr"});
    EXPECT_EQ(panel.preferenceTitle(), "General");
    // The language choice is static and outlives the panel, so it is cleared for the tests that
    // follow.
    NSBundle::setPreferredLanguages({});
}

TEST(PreferencesWindow, TheControlsShowAndChangeTheSettings)
{
    Defaults[EnableFlashAnimation] = false;
    Defaults[PreferredImageFormat] = 2;
    // No item of the pop-up carries the tag 7, so the selection is expected to fall back to the
    // item with tag 0 instead of being empty.
    Defaults[BatchAlertUserType] = 7; // means nothing
    PreferencesGeneralViewController panel;
    ASSERT_NE(panel.view(), nullptr);
    EXPECT_EQ(panel.flashAnimationButton()->state(), NSControlStateValueOff);
    EXPECT_EQ(panel.flashSoundButton()->state(), NSControlStateValueOn); // absent: on
    EXPECT_EQ(panel.imageFormatPopUp()->titleOfSelectedItem(), "TIFF");
    EXPECT_EQ(panel.batchAlertPopUp()->selectedItem()->tag(), 0);

    // A click flips the state and runs the button's action: animation goes from off to on and is
    // stored as true, sound from on to off and is stored as false.
    panel.flashAnimationButton()->performClick();
    EXPECT_EQ(Defaults[EnableFlashAnimation].boolValue(), true);
    panel.flashSoundButton()->performClick();
    EXPECT_EQ(Defaults[EnableFlashSound].boolValue(), false);
    panel.imageFormatPopUp()->chooseItemAtIndex(1);
    EXPECT_EQ(Defaults[PreferredImageFormat].intValue(), 1);
    // The stored number is the item's tag and not its index: index 1 stores 2. The image format
    // above stores the index itself, 1 for index 1.
    panel.batchAlertPopUp()->chooseItemAtIndex(1);
    EXPECT_EQ(Defaults[BatchAlertUserType].intValue(), 2);
}

namespace {

// How many pixels of a picture lie far from a colour.
int pixelsFarFrom(const QImage& picture, const QColor& colour)
{
    int count = 0;
    // Each comparison gives 0 or 1, so the sum is a count. The threshold of 100 leaves out pixels
    // that differ little from the colour. A null picture has no rows and gives 0.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += OrbelTest::colourDistance(picture.pixelColor(x, y), colour) >= 100;
    return count;
}

// Where the checkbox of a switch button draws its box, in the button's coordinates.
QRectF indicatorOf(NSButton& button)
{
    // Null when the button holds no checkbox; the empty rectangle returned then fails the caller's
    // isEmpty check.
    auto* box = button.findChild<QCheckBox*>();
    if (!box)
        return {};
    // The style needs the checkbox's own size, state and layout direction to place the box, and
    // initFrom copies them from the widget.
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect inBox = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    // The style answers in the checkbox's coordinates. mapTo needs an ancestor as its target,
    // which the button is, since findChild found the box below it.
    return QRectF(box->mapTo(&button, inBox.topLeft()), inBox.size());
}

} // namespace

TEST(PreferencesWindow, TheGeneralPanelShowsItsTextsAndWhichBoxesAreTicked)
{
    PreferencesWindowController& controller = PreferencesWindowController::sharedController();
    NSWindow& window = *controller.window();
    auto* panel = dynamic_cast<PreferencesGeneralViewController*>(controller.panels.front().get());
    ASSERT_NE(panel, nullptr);
    NSButton& animation = *panel->flashAnimationButton();
    NSButton& sound = *panel->flashSoundButton();
    // These buttons belong to the shared controller, so their states are kept here and put back at
    // the end.
    const NSControlStateValue animationWas = animation.state(), soundWas = sound.state();
    animation.setState(NSControlStateValueOn);
    sound.setState(NSControlStateValueOff);
    // The variable names a folder in which to keep the pictures; without it they go to the
    // sandbox.
    const char* folder = std::getenv("ORBEL_SCREENSHOT_DIR");
    const std::filesystem::path shots =
        folder ? std::filesystem::path(folder) : OrbelTest::sandboxDirectory() / "shots";
    const QImage picture = OrbelTest::takeWindowScreenshot(window, shots / "preferences-general.png");
    ASSERT_FALSE(picture.isNull());

    // Each label shows its text: its frame holds pixels far from the panel's background, which
    // fills the margin above the first row.
    NSView& content = *panel->view();
    const QColor background = OrbelTest::colourAt(picture, window, content, QPointF(8, 8));
    ASSERT_TRUE(background.isValid());
    for (const char* name : {"grabbingLabel", "formatLabel", "batchLabel"}) {
        auto* label = content.findChild<NSTextField*>(name);
        ASSERT_NE(label, nullptr) << name;
        // One clearly different pixel is enough, as a label without text would show plain
        // background.
        EXPECT_GT(pixelsFarFrom(OrbelTest::partOfPicture(picture, window, *label, label->rect()), background), 0)
            << name;
    }

    // The two boxes, one ticked and one not, look different, and swap looks when their states swap.
    const QRectF animationBox = indicatorOf(animation), soundBox = indicatorOf(sound);
    ASSERT_FALSE(animationBox.isEmpty());
    const QImage ticked = OrbelTest::partOfPicture(picture, window, animation, animationBox);
    const QImage unticked = OrbelTest::partOfPicture(picture, window, sound, soundBox);
    EXPECT_NE(ticked, unticked);
    // The rectangles measured before are used again, since a change of state does not move the
    // boxes. The comparison is exact, pixel by pixel, so both boxes must have the same size and
    // surroundings.
    animation.setState(NSControlStateValueOff);
    sound.setState(NSControlStateValueOn);
    const QImage swapped = OrbelTest::takeWindowScreenshot(window, shots / "preferences-general-swapped.png");
    ASSERT_FALSE(swapped.isNull());
    EXPECT_EQ(OrbelTest::partOfPicture(swapped, window, animation, animationBox), unticked);
    EXPECT_EQ(OrbelTest::partOfPicture(swapped, window, sound, soundBox), ticked);
    animation.setState(animationWas);
    sound.setState(soundWas);
}
