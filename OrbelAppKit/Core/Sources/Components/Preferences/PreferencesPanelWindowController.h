#pragma once

#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSSegmentedControl.h"
#include "Platform/AppKit/NSToolbar.h"
#include "Platform/AppKit/NSWindowController.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class NSView;

// One page of the preferences window. Panels are compared by identity.
class PreferencesPanelType {
public:
    virtual ~PreferencesPanelType() = default;
    virtual NSView* view() = 0;
    virtual std::string preferenceIdentifier() const = 0;
    virtual std::string preferenceTitle() const = 0;
    virtual NSImageRef preferenceIcon() const = 0;
    virtual std::string preferenceToolTip() const = 0;
};

inline constexpr std::string_view PreferencesPanelToolbarIdentifier = "PreferencesPanelToolbarIdentifier";
inline constexpr std::string_view PreferencesPanelSegmentedControlIdentifier =
    "PreferencesPanelSegmentedControlIdentifier";

// The width of every segment of the panel switcher and the control's size, from the widths and
// heights of the panels' titles.
struct PreferencesSegmentMetrics {
    CGFloat segmentWidth;
    CGSize controlSize;
    static PreferencesSegmentMetrics forTitleSizes(const std::vector<CGSize>& titleSizes);
};

// Where the window goes when its content changes from `contentSize` to `panelSize`: its top
// edge and horizontal centre stay in place (y-up points).
CGRect preferencesWindowFrameForPanel(CGRect windowFrame, CGSize contentSize, CGSize panelSize);

// The preferences window: shows one panel at a time, switched through a toolbar (one item per
// panel) or one segmented control; the window follows the panel's size with a short animation
// while the panel fades in. Subclasses set the flags and panels in setupInitialPanels.
class PreferencesPanelWindowController : public NSWindowController, public NSToolbarDelegate {
public:
    PreferencesPanelWindowController();
    explicit PreferencesPanelWindowController(NSWindow* window);
    ~PreferencesPanelWindowController() override;

    std::string className() const override { return "PreferencesPanelWindowController"; }

    // Runs the setup steps once: setupInitialPanels, reloadAll, then centres the window.
    // Subclasses call it at the end of their constructor (a base constructor cannot reach their
    // overrides); a controller whose setup has not run yet runs it when its window is first
    // shown, so one used as it is, or by a subclass that does not call this, shows its panels.
    void finishSetup();
    virtual void setupInitialPanels() {}

    void showWindow(NSObject* sender = nullptr) override;

    bool centerToolbarItems = true;
    bool showToolbarWithSinglePanel = false;
    bool showToolbarItemsAsSegmentedControl = false;
    std::vector<std::shared_ptr<PreferencesPanelType>> panels;

    void reloadAll();
    std::shared_ptr<PreferencesPanelType> panelForIdentifier(const std::string& identifier) const;
    PreferencesPanelType* activatedPanel() const { return m_activatedPanel.get(); }
    NSSegmentedControl* segmentedControl() const { return m_segmentedControl.data(); }

    void segmentedControlAction(NSObject* sender);
    void toolbarItemAction(NSObject* sender);

    std::shared_ptr<NSToolbarItem> toolbarItemForItemIdentifier(NSToolbar* toolbar, const std::string& identifier,
                                                                bool willBeInserted) override;
    std::vector<std::string> toolbarDefaultItemIdentifiers(NSToolbar* toolbar) override;
    std::vector<std::string> toolbarAllowedItemIdentifiers(NSToolbar* toolbar) override;
    std::vector<std::string> toolbarSelectableItemIdentifiers(NSToolbar* toolbar) override;

private:
    void activatePanel(const std::shared_ptr<PreferencesPanelType>& panel, bool animate);
    void reloadToolbar();
    NSSegmentedControl* createToolbarSegmentedControl();

    std::shared_ptr<PreferencesPanelType> m_activatedPanel;
    // Qt owns it with the toolbar that shows it.
    QPointer<NSSegmentedControl> m_segmentedControl;
    std::unique_ptr<NSToolbar> m_toolbar;
    bool m_setUp = false;
    std::shared_ptr<char> m_life = std::make_shared<char>();
};
