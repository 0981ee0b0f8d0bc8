/*
 * Checks the links an application opens from its main bundle's entries and the dialog that asks
 * the user to rate it. A test first writes an Info.plist and makes it the main bundle, since the
 * name, version and addresses come from there. Opened addresses are then recorded instead of
 * opened, dialogs get scripted answers and printed lines are captured. The rater tests also work
 * on the stored defaults, which decide whether the dialog appears and keep the answer.
 */
#include "OrbelAppKit/Core/Sources/Components/ApplicationRater/ApplicationRater.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSWorkspace+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/OAKit.h"
#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Launch.h"
#include "OrbelFoundation/Core/Sources/Text/NSDate+Dates.h"
#include "Platform/AppKit/DialogSeam.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "tests/Support/FileTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// A main bundle named "Kadrix", version 1.2.3, with the given extra Info entries (string values).
void useMainBundle(const std::map<std::string, std::string>& entries = {})
{
    const auto folder = OrbelTest::freshFolder("Bundle");
    std::string plist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleName</key><string>Kadrix</string>
<key>CFBundleVersion</key><string>1.2.3</string>
)";
    // Values go into the XML as they are, so a caller has to escape them; an ampersand must be
    // passed as its XML entity.
    for (const auto& [key, value] : entries)
        plist += "<key>" + key + "</key><string>" + value + "</string>\n";
    plist += "</dict></plist>\n";
    OrbelTest::writeFile(folder / "Info.plist", plist);
    ASSERT_TRUE(NSBundle::setMainBundlePath(folder.string()));
}

// Every location the workspace is asked to open, opened nowhere.
struct OpenedLocations {
    // The opener is shared by the whole process and the callback holds this object's address, so
    // the object must stay in place until its destructor clears the opener. Two alive at once
    // would interfere, as the first to be destroyed clears the opener for both.
    OpenedLocations()
    {
        NSWorkspace::setOpenerForTesting([this](const std::string& url) {
            urls.push_back(url);
            return true;
        });
    }
    ~OpenedLocations() { NSWorkspace::setOpenerForTesting({}); }
    std::vector<std::string> urls;
};

std::shared_ptr<NSUserDefaults> store()
{
    return NSUserDefaults::standardUserDefaults();
}

const double currentVersion = 1.002003;

} // namespace

// The main bundle can be chosen once per process, and each test case runs in its own: one case
// per page and per state of its entry.
struct PageCase {
    std::string entry;
    void (*open)(NSWorkspace&);
    std::string missingLine;
    std::optional<std::string> value; // none: the entry is absent
};

class StoreLinks : public ::testing::TestWithParam<PageCase> {};

// An empty entry counts as missing: nothing is opened and the page's own line is printed, just as
// when the entry is absent. A filled one is opened unchanged and prints nothing.
TEST_P(StoreLinks, OpenTheEntrysAddressOrPrintTheirOwnLine)
{
    const PageCase& c = GetParam();
    c.value ? useMainBundle({{c.entry, *c.value}}) : useMainBundle();
    OpenedLocations opened;
    const std::string printed = OrbelTest::printedBy([&] { c.open(NSWorkspace::sharedWorkspace()); });
    if (c.value && !c.value->empty()) {
        EXPECT_EQ(printed, "");
        EXPECT_EQ(opened.urls, std::vector<std::string>{*c.value});
    } else {
        EXPECT_EQ(printed, c.missingLine);
        EXPECT_TRUE(opened.urls.empty());
    }
}

// Crosses four pages with three states of the entry, which makes twelve cases. The table leaves
// the value unset, and the inner loop fills it in on a copy.
std::vector<PageCase> pageCases()
{
    const std::vector<PageCase> pages = {
        {"AppStore", &openAppStorePage, "App appstore page is undefined\n", {}},
        {"Website", &openAppWebsitePage, "App website page is undefined\n", {}},
        {"CompagnyAppStore", &openCompagnyAppStorePage, "Compagny appstore page is undefined\n", {}},
        {"CompagnyWebsite", &openCompagnyWebsitePage, "Compagny website page is undefined\n", {}},
    };
    std::vector<PageCase> cases;
    for (const PageCase& page : pages) {
        for (const std::optional<std::string>& value :
             {std::optional<std::string>(), std::optional<std::string>(""),
              std::optional<std::string>("https://example.org/" + page.entry)}) {
            PageCase c = page;
            c.value = value;
            cases.push_back(c);
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Pages, StoreLinks, ::testing::ValuesIn(pageCases()),
                         [](const ::testing::TestParamInfo<PageCase>& info) {
                             const PageCase& c = info.param;
                             // gtest needs unique names without spaces or punctuation, so the
                             // state is spelled out, as in AppStoreAbsent, AppStoreEmpty and
                             // AppStoreGiven.
                             return c.entry + (!c.value ? "Absent" : c.value->empty() ? "Empty" : "Given");
                         });

TEST(SupportLinks, AMissingSupportAddressPrintsTheLineWithItsParenthesis)
{
    useMainBundle();
    OpenedLocations opened;
    EXPECT_EQ(OrbelTest::printedBy([] { contactCustomerSupport(NSWorkspace::sharedWorkspace()); }),
              "Customer support mail is undefined)\n");
    EXPECT_TRUE(opened.urls.empty());
}

TEST(SupportLinks, TheSupportMailHasOneRecipientTheNamedSubjectAndNoBody)
{
    useMainBundle({{"SupportMail", "help@example.org"}});
    OpenedLocations opened;
    contactCustomerSupport(NSWorkspace::sharedWorkspace());
    EXPECT_EQ(opened.urls, std::vector<std::string>{"mailto:help@example.org?subject=Kadrix%20support"});
}

// Left as it is, the question mark in the entry would start the mailto fields and the ampersand
// would add another. Escaped, they stay part of the recipient: the question mark becomes %3F and
// the equals sign %3D, so neither cc nor body turns into a field.
TEST(SupportLinks, AnAddressCannotSmuggleInMoreRecipientsOrFields)
{
    useMainBundle({{"SupportMail", "help@example.org?cc=other@example.org&amp;body=x"}});
    OpenedLocations opened;
    contactCustomerSupport(NSWorkspace::sharedWorkspace());
    ASSERT_EQ(opened.urls.size(), 1u);
    const std::string& url = opened.urls.front();
    EXPECT_EQ(url.find("?cc="), std::string::npos) << url;
    EXPECT_EQ(url.find("&body"), std::string::npos) << url;
    EXPECT_EQ(url.rfind("mailto:help@example.org%3Fcc%3D", 0), 0u) << url;
}

TEST(LibraryBundle, IsTheLibrarysOwnAndKeepsItsTexts)
{
    useMainBundle();
    // Repeated calls must give the same bundle, and one apart from the main bundle, which here
    // holds no texts of the library.
    EXPECT_EQ(OAKit::bundle(), OAKit::bundle());
    EXPECT_NE(OAKit::bundle(), NSBundle::mainBundle());
    EXPECT_EQ(local(*OAKit::bundle(), "NSWorkspace.MailSupportSubject", std::string("Kadrix")), "Kadrix support");
}

// The rater asks when three things hold: the update flag is not true, the stored version is not
// the current one, and no wake-up date lies ahead. Values of the wrong type do not block the
// question: a text spelling 1.002003 is no rated version, and a text in place of the date
// postpones nothing.
TEST(ApplicationRater, DecidesFromTheUpdateFlagTheRatedVersionAndTheWakeUpDate)
{
    useMainBundle();
    enum class Flag { Absent, True, False };
    enum class Rated { Absent, Current, Older, AsText, AsBoolean };
    enum class WakeUp { Absent, Past, Future, AsText };
    struct Case {
        Flag flag;
        Rated rated;
        WakeUp wakeUp;
        bool asks;
    };
    const std::vector<Case> cases = {
        {Flag::True, Rated::Absent, WakeUp::Absent, false}, // the launch right after an update
        {Flag::True, Rated::Older, WakeUp::Past, false},
        {Flag::Absent, Rated::Absent, WakeUp::Absent, true}, // second launch, nothing stored
        {Flag::False, Rated::Absent, WakeUp::Absent, true},
        {Flag::False, Rated::Current, WakeUp::Absent, false}, // rated or declined
        {Flag::False, Rated::Current, WakeUp::Past, false},
        {Flag::False, Rated::Older, WakeUp::Absent, true}, // a new version asks again
        {Flag::False, Rated::Older, WakeUp::Future, false}, // ...unless postponed
        {Flag::False, Rated::AsText, WakeUp::Absent, true}, // a text is no rated version
        {Flag::False, Rated::AsBoolean, WakeUp::Absent, true},
        {Flag::False, Rated::Absent, WakeUp::Past, true},
        {Flag::False, Rated::Absent, WakeUp::Future, false},
        {Flag::False, Rated::Absent, WakeUp::AsText, true}, // a text is no date
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("row " + std::to_string(i));
        const auto defaults = store();
        // The store outlives a row, so the keys are removed first; otherwise a value from the row
        // before would stand in for an absent one.
        for (const std::string_view key : {DidUpdatedVersionKey, RaterRatedVersionKey, RaterWakeUpDateKey})
            defaults->removeObjectForKey(std::string(key));
        if (c.flag != Flag::Absent)
            defaults->setObject(NSNumber::numberWithBool(c.flag == Flag::True), std::string(DidUpdatedVersionKey));
        switch (c.rated) {
        case Rated::Absent: break;
        case Rated::Current: defaults->setDouble(currentVersion, std::string(RaterRatedVersionKey)); break;
        case Rated::Older: defaults->setDouble(1.002002, std::string(RaterRatedVersionKey)); break;
        case Rated::AsText: defaults->setObject(std::string("1.002003"), std::string(RaterRatedVersionKey)); break;
        case Rated::AsBoolean:
            defaults->setObject(NSNumber::numberWithBool(true), std::string(RaterRatedVersionKey));
            break;
        }
        // One second back is enough to count as past, while the future date is a whole day ahead,
        // so it cannot pass while the row runs.
        switch (c.wakeUp) {
        case WakeUp::Absent: break;
        case WakeUp::Past:
            defaults->setObject(now().dateByAddingTimeInterval(-1), std::string(RaterWakeUpDateKey));
            break;
        case WakeUp::Future: defaults->setObject(*dateByAddingDays(now(), 1), std::string(RaterWakeUpDateKey)); break;
        case WakeUp::AsText: defaults->setObject(std::string("tomorrow"), std::string(RaterWakeUpDateKey)); break;
        }
        EXPECT_EQ(ApplicationRater::sharedRater().needsProposition(), c.asks);

        // The answer has to be queued before the call that may show the dialog. Cancel stores
        // neither a version nor a date, as the next test shows.
        DialogScript script;
        script.answer(DialogAnswer::cancel());
        ApplicationRater::showSharedWindowIfNeeds();
        EXPECT_EQ(script.requests().size(), c.asks ? 1u : 0u);
    }
}

// Declining is stored just like rating, as the current version, so both silence the question until
// the version changes, but only rating opens the store. Postponing stores a date instead. Closing
// the dialog without a button stores nothing, which leaves the question open for next time.
TEST(ApplicationRater, StoresEachAnswerUnderItsOwnKeyOnly)
{
    useMainBundle({{"AppStore", "https://example.org/store"}});
    struct Case {
        std::string answer;
        DialogAnswer reply;
        bool storesVersion;
        bool storesWakeUp;
        bool opensStore;
    };
    const std::vector<Case> cases = {
        {"rate", DialogAnswer::button(0), true, false, true},
        {"cancel", DialogAnswer::button(1), true, false, false},
        {"remind", DialogAnswer::button(2), false, true, false},
        {"closed otherwise", DialogAnswer::cancel(), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const auto defaults = store();
        defaults->removeObjectForKey(std::string(RaterRatedVersionKey));
        defaults->removeObjectForKey(std::string(RaterWakeUpDateKey));
        OpenedLocations opened;
        DialogScript script;
        script.answer(c.reply);
        ApplicationRater::sharedRater().showWindow();

        ASSERT_EQ(script.requests().size(), 1u);
        const DialogRequest& alert = script.requests().front();
        EXPECT_EQ(alert.messageText, "Do you enjoy Kadrix?");
        EXPECT_NE(alert.informativeText.find("Kadrix"), std::string::npos);
        EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Rate It Now", "No, Thanks", "Remind Me Later"}));

        const auto version = defaults->objectForKey(std::string(RaterRatedVersionKey));
        EXPECT_EQ(bool(version), c.storesVersion);
        if (version) {
            ASSERT_TRUE(version->number());
            EXPECT_EQ(version->number()->doubleValue(), currentVersion);
            EXPECT_TRUE(ApplicationRater::sharedRater().versionWasRated());
            EXPECT_FALSE(ApplicationRater::sharedRater().needsProposition());
        }
        const auto wakeUp = defaults->objectForKey(std::string(RaterWakeUpDateKey));
        EXPECT_EQ(bool(wakeUp), c.storesWakeUp);
        if (wakeUp) {
            ASSERT_TRUE(wakeUp->date());
            // The count is negative for a date ahead of now, so -2 is a reminder set in the
            // future. No version is stored in this row, which leaves the date to hold the question
            // back.
            EXPECT_EQ(daysFromNow(*wakeUp->date()), -2);
            EXPECT_FALSE(ApplicationRater::sharedRater().needsProposition());
        }
        EXPECT_EQ(opened.urls,
                  c.opensStore ? std::vector<std::string>{"https://example.org/store"} : std::vector<std::string>{});
    }
}

// Keeping the answer does not depend on opening the page: without an AppStore entry, button 0
// still marks the version as rated, and the printed line is the one openAppStorePage gives for a
// missing entry.
TEST(ApplicationRater, RatingWithoutAStoreAddressKeepsTheAnswerAndPrintsTheLine)
{
    useMainBundle();
    DialogScript script;
    script.answerButton(0);
    const std::string printed = OrbelTest::printedBy([] { ApplicationRater::sharedRater().showWindow(); });
    EXPECT_EQ(printed, "App appstore page is undefined\n");
    EXPECT_TRUE(ApplicationRater::sharedRater().versionWasRated());
}
