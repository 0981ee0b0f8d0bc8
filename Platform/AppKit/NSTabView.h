#pragma once

#include "Platform/AppKit/NSTabViewItem.h"
#include "Platform/AppKit/NSView.h"

#include <memory>
#include <vector>

class QTabBar;

// Pages of views behind a row of tabs along the top edge: the selected item's view fills the
// content rectangle, the others are hidden. The user selects an item by its tab. The tab view
// owns its items, and through them their views.
class NSTabView : public NSView {
public:
    explicit NSTabView(QWidget* parent = nullptr);
    explicit NSTabView(CGRect frame);
    ~NSTabView() override;

    std::string className() const override { return "NSTabView"; }

    NSInteger numberOfTabViewItems() const { return NSInteger(m_items.size()); }
    const std::vector<std::shared_ptr<NSTabViewItem>>& tabViewItems() const { return m_items; }
    // nullptr outside 0..<numberOfTabViewItems.
    NSTabViewItem* tabViewItemAtIndex(NSInteger index) const;
    // NSNotFound when the item is not one of this tab view's.
    NSInteger indexOfTabViewItem(const NSTabViewItem* item) const;

    // The item's view takes the content rectangle and follows the tab view's size. An item of
    // another tab view leaves it first; the first item added is selected.
    void addTabViewItem(std::shared_ptr<NSTabViewItem> item);
    // An index outside 0...numberOfTabViewItems appends.
    void insertTabViewItem(std::shared_ptr<NSTabViewItem> item, NSInteger index);
    // Removing the selected item selects the one that takes its place (or the last), none when
    // the tab view is left empty.
    void removeTabViewItem(NSTabViewItem* item);

    // nullptr when nothing is selected.
    NSTabViewItem* selectedTabViewItem() const { return m_selected; }
    // Out of range, or an item of another tab view, changes nothing.
    void selectTabViewItemAtIndex(NSInteger index);
    void selectTabViewItem(NSTabViewItem* item);

    // Where the selected item's view goes: the bounds below the tabs.
    CGRect contentRect() const;

    QTabBar* qTabBar() const { return m_tabBar; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class NSTabViewItem;

    void setUp();
    void adopt(NSTabViewItem& item);
    void itemViewDidChange(NSTabViewItem& item, NSView* old);
    void itemLabelDidChange(NSTabViewItem& item);
    void showSelected();
    CGFloat tabBarHeight() const;

    std::vector<std::shared_ptr<NSTabViewItem>> m_items;
    NSTabViewItem* m_selected = nullptr;
    QTabBar* m_tabBar = nullptr;
    bool m_syncingTabs = false;
};
