#pragma once

#include "Platform/AppKit/NSToolbarItem.h"

#include <QPointer>
#include <QToolBar>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class NSWindow;

enum class NSToolbarDisplayMode : NSUInteger {
    Default = 0,
    IconAndLabel = 1,
    IconOnly = 2,
    LabelOnly = 3,
};

class NSToolbarDelegate {
public:
    virtual ~NSToolbarDelegate() = default;
    virtual std::shared_ptr<NSToolbarItem>
    toolbarItemForItemIdentifier(NSToolbar* toolbar, const std::string& identifier, bool willBeInsertedIntoToolbar) = 0;
    virtual std::vector<std::string> toolbarDefaultItemIdentifiers(NSToolbar* toolbar) = 0;
    virtual std::vector<std::string> toolbarAllowedItemIdentifiers(NSToolbar* toolbar)
    {
        return toolbarDefaultItemIdentifiers(toolbar);
    }
    // Items that show as selected after a click (one at a time).
    virtual std::vector<std::string> toolbarSelectableItemIdentifiers(NSToolbar*) { return {}; }
};

// A window's toolbar over QToolBar. Its items come from the delegate's default identifiers
// when the delegate is set (flexible space, space and separator are the toolbar's own); the
// window shows it once installed with setWindow.
class NSToolbar : public NSObject {
public:
    explicit NSToolbar(std::string identifier);
    ~NSToolbar() override;

    std::string className() const override { return "NSToolbar"; }

    const std::string& identifier() const { return m_identifier; }
    NSToolbarDelegate* delegate() const { return m_delegate; }
    // Asks the new delegate for the default items.
    void setDelegate(NSToolbarDelegate* delegate);

    NSToolbarDisplayMode displayMode() const { return m_displayMode; }
    void setDisplayMode(NSToolbarDisplayMode mode);
    bool allowsUserCustomization() const { return m_allowsUserCustomization; }
    void setAllowsUserCustomization(bool allows) { m_allowsUserCustomization = allows; }
    bool autosavesConfiguration() const { return m_autosavesConfiguration; }
    void setAutosavesConfiguration(bool autosaves) { m_autosavesConfiguration = autosaves; }
    bool showsBaselineSeparator() const { return m_showsBaselineSeparator; }
    void setShowsBaselineSeparator(bool shows) { m_showsBaselineSeparator = shows; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);

    const std::vector<std::shared_ptr<NSToolbarItem>>& items() const { return m_items; }
    void insertItemWithItemIdentifier(const std::string& identifier, NSInteger index);
    void removeItemAtIndex(NSInteger index);

    // The selected item's identifier; nothing when none is selected.
    const std::optional<std::string>& selectedItemIdentifier() const { return m_selected; }
    void setSelectedItemIdentifier(std::optional<std::string> identifier);

    // Shows the toolbar at the top of the window (the window owns the Qt toolbar).
    void setWindow(NSWindow* window);

    QToolBar* qToolBar() const { return m_qToolBar.data(); }

private:
    friend class NSToolbarItem;
    std::shared_ptr<NSToolbarItem> makeItem(const std::string& identifier);
    void rebuild();
    void itemClicked(NSToolbarItem& item);
    bool isSelectable(const std::string& identifier) const;

    std::string m_identifier;
    NSToolbarDelegate* m_delegate = nullptr;
    NSToolbarDisplayMode m_displayMode = NSToolbarDisplayMode::Default;
    bool m_allowsUserCustomization = false;
    bool m_autosavesConfiguration = false;
    bool m_showsBaselineSeparator = true;
    bool m_visible = true;
    std::vector<std::shared_ptr<NSToolbarItem>> m_items;
    std::optional<std::string> m_selected;
    QPointer<QToolBar> m_qToolBar;
    bool m_ownsQToolBar = true;
};
