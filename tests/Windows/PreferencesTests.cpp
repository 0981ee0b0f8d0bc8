/*
 * Checks the preferences window from pure arithmetic up to drawn pixels. The first tests feed
 * numbers to the sizing functions, later ones call window, toolbar and segment actions on real
 * objects, and the last reads screenshots. Fake panels supply views of known size, and a test
 * controller hands them over from its setup hook while it is being constructed, so the window can
 * be inspected at once. A switch made through an action may finish later, so those tests wait for
 * the active panel to change before reading the result.
 */
#include "OrbelAppKit/Core/Sources/Components/Preferences/PreferencesPanelWindow.h"
#include "OrbelAppKit/Core/Sources/Components/Preferences/PreferencesPanelWindowController.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSFont+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSImage+Extension.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSSegmentedControl.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSToolbarItem.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/CoreGraphics/QtBridge.h"
#include "Platform/Dispatch/Dispatch.h"
#include "tests/Support/EventLoop.h"
#include "tests/Support/FileTestSupport.h"
#include "tests/Support/TestEnvironment.h"
#include "tests/Support/WindowScreenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPushButton>
#include <QToolBar>

#include <cstdlib>
#include <filesystem>

namespace {

// Owns its view and hands out a bare pointer, so a panel has to outlive the window that shows it;
// the tests declare panels before the controller, which is then destroyed first. The view's size
// decides the content size the window should take.
class TestPanel : public PreferencesPanelType {
public:
    TestPanel(std::string identifier, std::string title, CGSize size, NSImageRef icon = nullptr)
        : m_identifier(std::move(identifier)), m_title(std::move(title)), m_icon(std::move(icon)),
          m_view(std::make_unique<NSView>(CGRectMake(0, 0, size.width, size.height)))
    {
    }
    NSView* view() override { return m_view.get(); }
    std::string preferenceIdentifier() const override { return m_identifier; }
    std::string preferenceTitle() const override { return m_title; }
    NSImageRef preferenceIcon() const override { return m_icon; }
    std::string preferenceToolTip() const override { return m_title + " settings"; }

private:
    std::string m_identifier;
    std::string m_title;
    NSImageRef m_icon;
    std::unique_ptr<NSView> m_view;
};

// A controller whose panels and mode are set up before its first reload, as subclasses do.
class TestPreferences : public PreferencesPanelWindowController {
public:
    TestPreferences(std::vector<std::shared_ptr<PreferencesPanelType>> initialPanels, bool segmented,
                    bool singleToolbar = false)
        : m_initialPanels(std::move(initialPanels)), m_segmented(segmented), m_singleToolbar(singleToolbar)
    {
        // Called here because a virtual call made by the base constructor would not reach this
        // class's override; by now the members that setupInitialPanels copies are initialised too.
        finishSetup();
    }
    void setupInitialPanels() override
    {
        // Lets a test tell that setup ran exactly once.
        ++setups;
        panels = m_initialPanels;
        showToolbarItemsAsSegmentedControl = m_segmented;
        showToolbarWithSinglePanel = m_singleToolbar;
    }
    int setups = 0;

private:
    std::vector<std::shared_ptr<PreferencesPanelType>> m_initialPanels;
    bool m_segmented;
    bool m_singleToolbar;
};

// The character strings are empty, so a window can recognise the key by its virtual key code
// alone.
NSEvent keyDown(std::uint16_t code, NSEventModifierFlags flags)
{
    return *NSEvent::keyEventWithType(NSEventType::KeyDown, CGPointMake(0, 0), flags, 0, 0, "", "", false, code);
}

using OrbelTest::waitUntil;

} // namespace

// A segment is the widest title plus 42. The control adds one point of border per segment and one
// more at the end, and its height is the tallest title plus 12. Titles 50 and 80 wide give 80 + 42
// = 122 for each segment, 2 * 122 + 3 = 247 for the control and 16 + 12 = 28 for the height.
TEST(PreferencesArithmetic, SegmentsShareTheWidestTitlePlusMargin)
{
    struct Case {
        std::vector<CGSize> titles;
        CGFloat segment;
        CGSize control;
    };
    const std::vector<Case> cases = {
        {{{50, 16}, {80, 16}}, 122, {247, 28}},
        {{{0, 0}}, 42, {44, 12}}, // an empty title still gets the minimum
        {{{10, 16}, {10, 16}, {10, 16}}, 52, {160, 28}},
        {{}, 42, {1, 12}}, // no panels: only the outer border
    };
    for (const Case& c : cases) {
        const auto metrics = PreferencesSegmentMetrics::forTitleSizes(c.titles);
        EXPECT_EQ(metrics.segmentWidth, c.segment);
        EXPECT_EQ(metrics.controlSize.width, c.control.width);
        EXPECT_EQ(metrics.controlSize.height, c.control.height);
    }
}

// The height a window has beyond its content is kept and added to the new panel. In the first row
// that is 422 - 400 = 22, so a panel 300 high needs 322. The top edge stays at 522, which puts the
// origin at 522 - 322 = 200, and the centre stays at 310, which puts the left edge at 310 - 250 =
// 60.
TEST(PreferencesArithmetic, TheWindowKeepsItsTopEdgeAndCentreWhenThePanelChanges)
{
    struct Case {
        CGRect window;
        CGSize content;
        CGSize panel;
        CGRect expected;
    };
    // The last row grows downwards past the origin: top edge 200 minus height 400 gives y = -200,
    // so the result is not clamped at zero.
    const std::vector<Case> cases = {
        {CGRectMake(100, 100, 420, 422), {420, 400}, {500, 300}, CGRectMake(60, 200, 500, 322)},
        {CGRectMake(100, 100, 420, 422), {420, 400}, {420, 400}, CGRectMake(100, 100, 420, 422)},
        {CGRectMake(0, 0, 300, 200), {300, 178}, {200, 378}, CGRectMake(50, -200, 200, 400)},
    };
    for (const Case& c : cases) {
        const CGRect frame = preferencesWindowFrameForPanel(c.window, c.content, c.panel);
        EXPECT_TRUE(CGRectEqualToRect(frame, c.expected));
        EXPECT_EQ(CGRectGetMaxY(frame), CGRectGetMaxY(c.window));
        EXPECT_EQ(CGRectGetMidX(frame), CGRectGetMidX(c.window));
    }
}

TEST(PreferencesWindow, DefaultsToAFixedSizeCentredOnTheScreen)
{
    // Centring halves the leftover space: (1440 - 420) / 2 = 510 and (900 - 400) / 2 = 250. With
    // no screen to centre on, the frame keeps its size and sits at the origin.
    const CGRect screen = CGRectMake(0, 0, 1440, 900);
    EXPECT_TRUE(CGRectEqualToRect(PreferencesPanelWindow::defaultWindowFrame(&screen), CGRectMake(510, 250, 420, 400)));
    EXPECT_TRUE(CGRectEqualToRect(PreferencesPanelWindow::defaultWindowFrame(nullptr), CGRectMake(0, 0, 420, 400)));

    PreferencesPanelWindow window;
    EXPECT_EQ(window.styleMask(), 7u);
    EXPECT_EQ(window.title(), "Preferences");
    EXPECT_EQ(window.frameAutosaveName(), "PreferencesWindowFrameAutosaveName");
}

TEST(PreferencesWindow, EscapeClosesWhateverTheModifiersOtherKeysDoNot)
{
    for (const NSEventModifierFlags flags :
         {NSEventModifierFlags{}, NSEventModifierFlagShift, NSEventModifierFlagCommand, NSEventModifierFlagOption}) {
        // Escape closes the window it is sent to, so each modifier gets a fresh one. Return goes
        // first, while the window is still open, to show that another key with the same flags
        // leaves it alone.
        PreferencesPanelWindow window;
        window.makeKeyAndOrderFront(nullptr);
        ASSERT_TRUE(window.isVisible());
        window.keyDown(keyDown(NSEventVirtualKey::Return, flags));
        EXPECT_TRUE(window.isVisible());
        window.keyDown(keyDown(NSEventVirtualKey::Escape, flags));
        EXPECT_FALSE(window.isVisible());
    }
}

// An empty list is a legal setup: the hook still runs once and the window has a content view,
// though no panel is active.
TEST(PreferencesController, WithoutPanelsThereIsNoToolbarAndTheContentStays)
{
    TestPreferences controller({}, false);
    EXPECT_EQ(controller.setups, 1);
    EXPECT_EQ(controller.window()->toolbar(), nullptr);
    EXPECT_EQ(controller.activatedPanel(), nullptr);
    EXPECT_NE(controller.window()->contentView(), nullptr);
}

TEST(PreferencesController, OnePanelShowsWithoutToolbarUnlessAsked)
{
    auto general = std::make_shared<TestPanel>("general", "General", CGSizeMake(500, 300));
    TestPreferences plain({general}, false);
    EXPECT_EQ(plain.window()->toolbar(), nullptr);
    EXPECT_EQ(plain.activatedPanel(), general.get());
    EXPECT_EQ(plain.window()->contentView(), general->view());
    EXPECT_EQ(plain.window()->contentView()->frame().size.width, 500);

    // A separate panel object, since the first one's view already sits in the other controller's
    // window. The last argument asks for a toolbar even with a single panel.
    auto alone = std::make_shared<TestPanel>("general", "General", CGSizeMake(500, 300));
    TestPreferences withToolbar({alone}, true, true);
    ASSERT_NE(withToolbar.window()->toolbar(), nullptr);
    ASSERT_NE(withToolbar.segmentedControl(), nullptr);
    EXPECT_EQ(withToolbar.segmentedControl()->segmentCount(), 1);
    EXPECT_EQ(withToolbar.segmentedControl()->selectedSegment(), 0);
}

// Panel identifiers double as toolbar item identifiers: the controller builds an item from one,
// and the item's action uses it to find the panel to show. An identifier without a panel gives no
// item and switches nothing.
TEST(PreferencesController, ToolbarItemsFollowThePanelsAndSwitchBetweenThem)
{
    auto general =
        std::make_shared<TestPanel>("general", "General", CGSizeMake(420, 300), NSImages::preferencesGeneralImage());
    auto advanced =
        std::make_shared<TestPanel>("advanced", "Advanced", CGSizeMake(520, 360), NSImages::advancedImage());
    TestPreferences controller({general, advanced}, false);
    NSToolbar* toolbar = controller.window()->toolbar();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->identifier(), "PreferencesPanelToolbarIdentifier");
    EXPECT_EQ(toolbar->displayMode(), NSToolbarDisplayMode::IconAndLabel);
    const std::vector<std::string> centred = {NSToolbarFlexibleSpaceItemIdentifier, "general", "advanced",
                                              NSToolbarFlexibleSpaceItemIdentifier};
    EXPECT_EQ(controller.toolbarDefaultItemIdentifiers(toolbar), centred);
    EXPECT_EQ(controller.toolbarAllowedItemIdentifiers(toolbar), centred);
    EXPECT_EQ(controller.toolbarSelectableItemIdentifiers(toolbar), centred);
    EXPECT_EQ(toolbar->selectedItemIdentifier(), std::optional<std::string>("general"));
    EXPECT_EQ(controller.toolbarItemForItemIdentifier(toolbar, "unknown", true), nullptr);

    const auto item = controller.toolbarItemForItemIdentifier(toolbar, "advanced", true);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->label(), "Advanced");
    EXPECT_EQ(item->toolTip(), "Advanced settings");
    EXPECT_TRUE(item->image());

    // Reference for the switch: the top edge and horizontal centre must hold while the width grows
    // by 520 - 420 = 100. Differences up to 1 are accepted here, where the arithmetic test
    // compares exactly.
    const CGRect before = controller.window()->frame();
    controller.toolbarItemAction(item.get());
    EXPECT_TRUE(waitUntil([&] { return controller.activatedPanel() == advanced.get(); }));
    const CGRect after = controller.window()->frame();
    EXPECT_EQ(controller.window()->contentView(), advanced->view());
    EXPECT_NEAR(CGRectGetMaxY(after), CGRectGetMaxY(before), 1);
    EXPECT_NEAR(CGRectGetMidX(after), CGRectGetMidX(before), 1);
    EXPECT_NEAR(after.size.width - before.size.width, 100, 1);
    EXPECT_EQ(advanced->view()->alphaValue(), 1);

    NSToolbarItem stray("nothing");
    controller.toolbarItemAction(&stray);
    EXPECT_EQ(controller.activatedPanel(), advanced.get());
}

TEST(PreferencesController, SegmentedModeCentresOneControlAndIgnoresNoSelection)
{
    auto general = std::make_shared<TestPanel>("general", "General", CGSizeMake(420, 300));
    auto advanced = std::make_shared<TestPanel>("advanced", "Advanced", CGSizeMake(420, 200));
    TestPreferences controller({general, advanced}, true);
    controller.centerToolbarItems = false; // not consulted in this mode
    NSToolbar* toolbar = controller.window()->toolbar();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->displayMode(), NSToolbarDisplayMode::IconOnly);
    EXPECT_EQ(
        controller.toolbarDefaultItemIdentifiers(toolbar),
        (std::vector<std::string>{NSToolbarFlexibleSpaceItemIdentifier, "PreferencesPanelSegmentedControlIdentifier",
                                  NSToolbarFlexibleSpaceItemIdentifier}));
    NSSegmentedControl* control = controller.segmentedControl();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->segmentCount(), 2);
    EXPECT_EQ(control->widthForSegment(0), control->widthForSegment(1));
    // The 3 is the border for two segments: one point each and one more at the end.
    EXPECT_EQ(control->frame().size.width, 2 * control->widthForSegment(0) + 3);
    EXPECT_EQ(control->selectedSegment(), 0);
    // The toolbar shows the control at its full size, not squeezed to a hint.
    EXPECT_GE(controller.window()->toolbar()->qToolBar()->sizeHint().height(), int(control->frame().size.height));
    EXPECT_NEAR(control->width(), control->frame().size.width, 1);

    // -1 means that no segment is selected, so the action has to drop it; used as an index it
    // would read in front of the panel list.
    control->setSelectedSegment(-1);
    controller.segmentedControlAction(control);
    EXPECT_EQ(controller.activatedPanel(), general.get());

    // Setting the segment and calling the action are separate steps here: the action reads the
    // selection from the control to choose the panel.
    control->setSelectedSegment(1);
    controller.segmentedControlAction(control);
    EXPECT_TRUE(waitUntil([&] { return controller.activatedPanel() == advanced.get(); }));
}

// Assigning the list changes nothing by itself. reloadAll then activates the first entry instead
// of keeping the panel shown before, even though general is still in the list. Going from one
// panel to two also brings in the toolbar, with the single-panel flag still off.
TEST(PreferencesController, ReloadingShowsTheNewFirstPanel)
{
    auto general = std::make_shared<TestPanel>("general", "General", CGSizeMake(420, 300));
    auto other = std::make_shared<TestPanel>("other", "Other", CGSizeMake(300, 200));
    TestPreferences controller({general}, false);
    controller.panels = {other, general};
    EXPECT_EQ(controller.activatedPanel(), general.get()); // nothing changes until reload
    controller.reloadAll();
    EXPECT_EQ(controller.activatedPanel(), other.get());
    EXPECT_NE(controller.window()->toolbar(), nullptr);
}

TEST(PreferencesController, UsedAsItIsItShowsItsPanels)
{
    // A subclass that only overrides the hook, and the controller itself with panels given
    // before it shows: neither calls finishSetup, both show their first panel once shown, with
    // the setup run once.
    class HookOnly : public PreferencesPanelWindowController {
    public:
        explicit HookOnly(std::shared_ptr<PreferencesPanelType> panel) : m_panel(std::move(panel)) {}
        void setupInitialPanels() override
        {
            ++setups;
            panels = {m_panel};
            showToolbarItemsAsSegmentedControl = true;
            showToolbarWithSinglePanel = true;
        }
        int setups = 0;

    private:
        std::shared_ptr<PreferencesPanelType> m_panel;
    };

    auto hooked = std::make_shared<TestPanel>("general", "General", CGSizeMake(500, 300));
    HookOnly subclass(hooked);
    auto plainPanel = std::make_shared<TestPanel>("plain", "Plain", CGSizeMake(360, 240));
    PreferencesPanelWindowController plain;
    plain.panels = {plainPanel};

    // Both run through the base class pointer, so showWindow has to complete the setup for either,
    // whether the panels come from the hook or from the public list. The hook also asks for a
    // toolbar with its single panel; the plain controller keeps the default, which shows none.
    struct Case {
        PreferencesPanelWindowController* controller;
        PreferencesPanelType* panel;
        bool toolbar;
    };
    for (const Case& c : {Case{&subclass, hooked.get(), true}, Case{&plain, plainPanel.get(), false}}) {
        c.controller->showWindow(nullptr);
        EXPECT_TRUE(c.controller->window()->isVisible());
        EXPECT_EQ(c.controller->activatedPanel(), c.panel);
        EXPECT_EQ(c.controller->window()->contentView(), c.panel->view());
        EXPECT_EQ(c.controller->window()->contentView()->frame().size, c.panel->view()->frame().size);
        EXPECT_EQ(c.controller->window()->toolbar() != nullptr, c.toolbar);
        // Shown again: the setup does not run again.
        c.controller->showWindow(nullptr);
    }
    EXPECT_EQ(subclass.setups, 1);
    ASSERT_NE(subclass.segmentedControl(), nullptr);
    EXPECT_EQ(subclass.segmentedControl()->selectedSegment(), 0);
}

// Ties the arithmetic to real text. Segment 0 holds the short title, yet its width has to follow
// the longer one: the measured advance of the second title plus 42, with the font's height plus 12
// for the control.
TEST(PreferencesController, SegmentsAreMeasuredInTheRegularControlFont)
{
    auto general = std::make_shared<TestPanel>("general", "General", CGSizeMake(420, 300));
    auto advanced = std::make_shared<TestPanel>("advanced", "Advanced settings", CGSizeMake(420, 200));
    TestPreferences controller({general, advanced}, true);
    NSSegmentedControl* control = controller.segmentedControl();
    ASSERT_NE(control, nullptr);
    const NSFontRef font = NSFontSystemFontForRegularControlSize();
    const QFontMetricsF metrics(QtBridge::toQFont(font->name(), font->size(), QtBridge::pointDevice()));
    const CGFloat widest = metrics.horizontalAdvance(QStringLiteral("Advanced settings"));
    EXPECT_NEAR(control->widthForSegment(0), widest + 42, 0.001);
    EXPECT_NEAR(control->frame().size.height, metrics.height() + 12, 0.001);
}

TEST(PreferencesController, TheWindowShowsThePanelAndWhichSegmentIsSelected)
{
    auto general =
        std::make_shared<TestPanel>("general", "General", CGSizeMake(460, 220), NSImages::preferencesGeneralImage());
    auto advanced =
        std::make_shared<TestPanel>("advanced", "Advanced", CGSizeMake(460, 300), NSImages::advancedImage());
    NSTextField* label = NSTextField::labelWithString("Grabs are saved next to the movie they come from.");
    // Spans x from 20 to 440, so the background sample taken below at x = 8 lies clear of the
    // text.
    label->setFrame(CGRectMake(20, 160, 420, 24));
    general->view()->addSubview(label);
    TestPreferences controller({general, advanced}, true);
    NSWindow& window = *controller.window();
    // ORBEL_SCREENSHOT_DIR keeps the pictures for a person to look at.
    const char* folder = std::getenv("ORBEL_SCREENSHOT_DIR");
    const std::filesystem::path shots =
        folder ? std::filesystem::path(folder) : OrbelTest::sandboxDirectory() / "shots";
    const QImage picture = OrbelTest::takeWindowScreenshot(window, shots / "preferences-window.png");
    ASSERT_FALSE(picture.isNull());

    // The label's text is drawn: its frame holds pixels far from the panel's background.
    const QColor background = OrbelTest::colourAt(picture, window, *general->view(), QPointF(8, 8));
    ASSERT_TRUE(background.isValid());
    const QImage text = OrbelTest::partOfPicture(picture, window, *label, label->rect());
    int inked = 0;
    // Each comparison adds 0 or 1, so this counts the pixels at a distance of 100 or more from the
    // background.
    for (int y = 0; y < text.height(); ++y)
        for (int x = 0; x < text.width(); ++x)
            inked += OrbelTest::colourDistance(text.pixelColor(x, y), background) >= 100;
    EXPECT_GT(inked, 0);

    // Each segment's face, near its left edge where neither icon nor title reaches: the
    // selected one differs from the other, and the two swap when the selection moves.
    NSSegmentedControl* control = controller.segmentedControl();
    ASSERT_NE(control, nullptr);
    // Searching direct children leaves out nested buttons, and the list order is taken as the
    // segment order. The same pointers serve the second picture, so the control must keep its
    // buttons when the panel changes.
    const QList<QPushButton*> segments = control->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(segments.size(), 2);
    const auto faceOf = [&](const QImage& shown, int segment) {
        const QPushButton& button = *segments[segment];
        return OrbelTest::colourAt(shown, window, button, QPointF(5, button.height() / 2.0));
    };
    const QColor selected = faceOf(picture, 0), other = faceOf(picture, 1);
    // This limit gives the later ones their force. The faces differ by at least 8 now, and after
    // the switch each must lie within 2 of the other's earlier colour; a selection that had not
    // moved would leave segment 1 at 8 or more from the selected colour and fail.
    EXPECT_GE(OrbelTest::colourDistance(selected, other), 8)
        << OrbelTest::colourName(selected) << " and " << OrbelTest::colourName(other);
    control->setSelectedSegment(1);
    controller.segmentedControlAction(control);
    ASSERT_TRUE(waitUntil([&] { return controller.activatedPanel() == advanced.get(); }));
    const QImage swapped = OrbelTest::takeWindowScreenshot(window, shots / "preferences-window-advanced.png");
    ASSERT_FALSE(swapped.isNull());
    EXPECT_LE(OrbelTest::colourDistance(faceOf(swapped, 1), selected), 2) << OrbelTest::colourName(faceOf(swapped, 1));
    EXPECT_LE(OrbelTest::colourDistance(faceOf(swapped, 0), other), 2) << OrbelTest::colourName(faceOf(swapped, 0));
}
