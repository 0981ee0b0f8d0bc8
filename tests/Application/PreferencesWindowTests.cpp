#include "Kadrix/Core/Sources/Document/ApplicationConstants.h"
#include "Kadrix/Core/Sources/Preferences/PreferencesGeneralViewController.h"
#include "Kadrix/Core/Sources/Preferences/PreferencesWindowController.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Proxy.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSPopUpButton.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Foundation/NSBundle.h"
#include "tests/Support/TestEnvironment.h"
#include "tests/Support/WindowScreenshot.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(PreferencesWindow, OneSharedControllerWithTheGeneralPanelAsSegments)
{
    PreferencesWindowController& controller = PreferencesWindowController::sharedController();
    EXPECT_EQ(&PreferencesWindowController::sharedController(), &controller);
    EXPECT_TRUE(controller.showToolbarItemsAsSegmentedControl);
    ASSERT_EQ(controller.panels.size(), 1u);
    EXPECT_EQ(controller.panels.front()->preferenceIdentifier(), "GeneralPreferencesIdentifier");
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
    NSBundle::setPreferredLanguages({});
}

TEST(PreferencesWindow, TheControlsShowAndChangeTheSettings)
{
    Defaults[EnableFlashAnimation] = false;
    Defaults[PreferredImageFormat] = 2;
    Defaults[BatchAlertUserType] = 7; // means nothing
    PreferencesGeneralViewController panel;
    ASSERT_NE(panel.view(), nullptr);
    EXPECT_EQ(panel.flashAnimationButton()->state(), NSControlStateValueOff);
    EXPECT_EQ(panel.flashSoundButton()->state(), NSControlStateValueOn); // absent: on
    EXPECT_EQ(panel.imageFormatPopUp()->titleOfSelectedItem(), "TIFF");
    EXPECT_EQ(panel.batchAlertPopUp()->selectedItem()->tag(), 0);

    panel.flashAnimationButton()->performClick();
    EXPECT_EQ(Defaults[EnableFlashAnimation].boolValue(), true);
    panel.flashSoundButton()->performClick();
    EXPECT_EQ(Defaults[EnableFlashSound].boolValue(), false);
    panel.imageFormatPopUp()->chooseItemAtIndex(1);
    EXPECT_EQ(Defaults[PreferredImageFormat].intValue(), 1);
    panel.batchAlertPopUp()->chooseItemAtIndex(1);
    EXPECT_EQ(Defaults[BatchAlertUserType].intValue(), 2);
}

TEST(PreferencesWindow, Screenshot)
{
    PreferencesWindowController& controller = PreferencesWindowController::sharedController();
    const char* folder = std::getenv("ORBEL_SCREENSHOT_DIR");
    const std::filesystem::path png =
        (folder ? std::filesystem::path(folder) : OrbelTest::sandboxDirectory() / "shots") / "preferences-general.png";
    EXPECT_TRUE(OrbelTest::saveWindowScreenshot(*controller.window(), png));
}
