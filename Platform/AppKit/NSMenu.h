#pragma once

#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/CoreGraphics/CGGeometry.h"

#include <memory>
#include <string>
#include <vector>

class NSView;
class QMenu;

class NSMenuDelegate {
public:
    virtual ~NSMenuDelegate() = default;
    // Before the menu is shown: the moment to add, remove or change items.
    virtual void menuNeedsUpdate(NSMenu*) {}
    virtual void menuWillOpen(NSMenu*) {}
    virtual void menuDidClose(NSMenu*) {}
};

// A menu over a QMenu: an ordered list of items that it owns. Before the menu shows, and
// before an item's key equivalent sends its action, the items are validated (update) when
// autoenablesItems is on, as it is by default: an item is enabled when the object that would
// perform its action (its target, or the first along the responder chain) exists and
// validates it. Qt skips its about-to-show signal for shortcuts, hence the second check.
class NSMenu : public NSObject {
public:
    explicit NSMenu(std::string title = "");
    ~NSMenu() override;
    NSMenu(const NSMenu&) = delete;
    NSMenu& operator=(const NSMenu&) = delete;

    std::string className() const override { return "NSMenu"; }

    const std::string& title() const { return m_title; }
    void setTitle(const std::string& title);

    // --- Items
    const std::vector<std::shared_ptr<NSMenuItem>>& itemArray() const { return m_items; }
    NSInteger numberOfItems() const { return NSInteger(m_items.size()); }
    // nullptr outside 0..<numberOfItems.
    NSMenuItem* itemAtIndex(NSInteger index) const;
    NSMenuItem* itemWithTag(NSInteger tag) const;
    NSMenuItem* itemWithTitle(const std::string& title) const;
    // -1 when absent.
    NSInteger indexOfItem(const NSMenuItem* item) const;
    NSInteger indexOfItemWithTag(NSInteger tag) const;
    NSInteger indexOfItemWithTitle(const std::string& title) const;

    // An item already in a menu leaves it first. An index outside 0...numberOfItems appends.
    void addItem(std::shared_ptr<NSMenuItem> item);
    void insertItem(std::shared_ptr<NSMenuItem> item, NSInteger index);
    NSMenuItem* addItemWithTitle(const std::string& title, const std::string& action, const std::string& keyEquivalent);
    void removeItem(NSMenuItem* item);
    void removeItemAtIndex(NSInteger index);
    void removeAllItems();

    // --- Validation
    bool autoenablesItems() const { return m_autoenables; }
    void setAutoenablesItems(bool autoenables);
    // Sets the enabled state of every item from its validation (autoenablesItems only).
    void update();

    NSMenuDelegate* delegate() const { return m_delegate; }
    void setDelegate(NSMenuDelegate* delegate) { m_delegate = delegate; }

    // The item whose submenu this is; nullptr for a menu that is nobody's submenu.
    NSMenuItem* supermenuItem() const { return m_supermenuItem; }

    // --- Showing
    // A context menu at the event's location in the view; returns at once, the chosen item
    // sends its action later. The view's window must be shown.
    static void popUpContextMenu(NSMenu* menu, const NSEvent& event, NSView* view);
    // At a point of the view's coordinates (Qt's global coordinates for no view).
    void popUpMenuAtLocation(CGPoint location, NSView* view);
    // Whether the menu is on screen now.
    bool isShown() const;

    QMenu* qMenu() const;

private:
    friend class NSMenuItem;
    bool validate(NSMenuItem& item) const;
    void aboutToShow();
    void aboutToHide();
    void attach(NSMenuItem& item, NSInteger index);

    std::string m_title;
    std::vector<std::shared_ptr<NSMenuItem>> m_items;
    bool m_autoenables = true;
    bool m_showing = false;
    NSMenuDelegate* m_delegate = nullptr;
    NSMenuItem* m_supermenuItem = nullptr;
    std::unique_ptr<QMenu> m_qMenu;
};
