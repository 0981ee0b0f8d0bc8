/*
 * Opens each embedded bundle and checks its name, version, identifier and English strings table,
 * then the main bundle's resources and the wording of some formatted texts. Editing a shipped
 * property list or strings file can therefore break these tests without any change in code. The
 * preferred languages are set through a static function of NSBundle, so the test that sets them
 * also clears them at its end.
 */
#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "Platform/Foundation/NSStringsFile.h"

#include <gtest/gtest.h>

// The bundles as the deliverables ship them, embedded with Qt's resource system.

TEST(BundleResources, EveryDeliverableHasItsBundle)
{
    for (const char* deliverable : {"Kadrix", "OrbelFoundation", "OrbelGraphics", "OrbelAppKit", "OrbelMovieKit"}) {
        SCOPED_TRACE(deliverable);
        const auto bundle = NSBundle::bundleWithPath(std::string(":/") + deliverable);
        EXPECT_EQ(name(*bundle), deliverable);
        EXPECT_EQ(versionNumber(*bundle), 1.0);
        EXPECT_EQ(bundle->bundleIdentifier(), std::string("com.orbel.") + deliverable);
        EXPECT_EQ(bundle->localizations(), std::vector<std::string>{"en"});
        const auto table = bundle->URLForResource("Localizable", "strings", "en.lproj");
        ASSERT_TRUE(table);
        // The bundle is opened by the path form ":/Kadrix", but its URLs use Qt's "qrc:/" scheme
        // for the same resource.
        EXPECT_EQ(table->absoluteString(), std::string("qrc:/") + deliverable + "/en.lproj/Localizable.strings");
        const auto data = NSDataWithContentsOfURL(*table);
        ASSERT_TRUE(data);
        EXPECT_TRUE(NSStringsFile::parse(*data));
    }
}

TEST(BundleResources, TheMainBundleIsTheApplications)
{
    EXPECT_EQ(MB->bundlePath(), ":/Kadrix");
    EXPECT_EQ(name(MB), "Kadrix");
    EXPECT_TRUE(URLForPLISTResource(MB, "DefaultsPreferences"));
    EXPECT_TRUE(URLForPLISTResource(MB, "DefaultsUpdater"));
    EXPECT_FALSE(appStoreURL(MB));
    const auto types = MB->objectForInfoDictionaryKey(std::string(BundleDocumentTypesKey));
    ASSERT_TRUE(types && types->array() && !types->array()->empty());
    // Only the first document type is counted, so adding or removing one of its extensions means
    // changing the 21 below.
    const auto& extensions = types->array()->front().dictionary()->at(std::string(BundleTypeExtensionsKey));
    EXPECT_EQ(extensions.array()->size(), 21u);
}

TEST(BundleResources, TheShippedTextsFormatAsTheirCallersExpect)
{
    // Fixes the language so that the expected English texts do not depend on the machine's
    // settings.
    NSBundle::setPreferredLanguages({"en"});
    const auto application = NSBundle::bundleWithPath(":/Kadrix");
    const auto appKit = NSBundle::bundleWithPath(":/OrbelAppKit");
    const auto movieKit = NSBundle::bundleWithPath(":/OrbelMovieKit");
    EXPECT_EQ(local(*application, "Document.TitleFormat", 3), "3 grabs");
    EXPECT_EQ(local(*application, "DocumentState.Exporting"), "Exporting");
    EXPECT_EQ(local(*appKit, "ApplicationRater.MessageTitle", "Kadrix"), "Do you enjoy Kadrix?");
    EXPECT_EQ(local(*appKit, "NSWorkspace.MailSupportSubject", "Kadrix"), "Kadrix support");
    EXPECT_EQ(local(*movieKit, "AbstractTask.TaskInfoFormat", "Frame extraction", "pending"),
              "Frame extraction (pending)");
    // The rate is a float, yet the text shows no decimals.
    EXPECT_EQ(local(*movieKit, "RatePopoverController.RateFormat", 150.0f), "150 %");
    EXPECT_EQ(local(*movieKit, "TaskState.Succeeded"), "Succeeded");
    NSBundle::setPreferredLanguages({});
}
