/*
 * Keeps the item list, the row of tabs and the visible page in step. A click on a tab arrives as
 * currentChanged and leads to selectTabViewItem; changes made in code update the tab bar
 * themselves, with m_syncingTabs set so that its signal is ignored. Adding, removing and selecting
 * finish in showSelected. m_selected is a plain pointer to an item held by m_items, so it has to
 * move on when that item is removed.
 */
#include "Platform/AppKit/NSTabView.h"

#include <QResizeEvent>
#include <QTabBar>

#include <algorithm>

NSTabView::NSTabView(QWidget* parent) : NSView(parent)
{
    setUp();
}

NSTabView::NSTabView(CGRect frame) : NSView(frame)
{
    setUp();
}

// Clearing the back pointer keeps a surviving item from calling a destroyed tab view in setLabel
// or setView.
NSTabView::~NSTabView()
{
    // The items may outlive the tab view; their views go with it as its subviews.
    for (const auto& item : m_items)
        item->m_tabView = nullptr;
}

void NSTabView::setUp()
{
    m_tabBar = new QTabBar(this);
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    m_tabBar->hide();
    // The tab bar is also the context object, so the connection ends with it. An index of -1 finds
    // no item and changes nothing.
    QObject::connect(m_tabBar, &QTabBar::currentChanged, m_tabBar, [this](int index) {
        if (!m_syncingTabs)
            selectTabViewItemAtIndex(index);
    });
}

NSTabViewItem* NSTabView::tabViewItemAtIndex(NSInteger index) const
{
    if (index < 0 || index >= numberOfTabViewItems())
        return nullptr;
    return m_items[std::size_t(index)].get();
}

NSInteger NSTabView::indexOfTabViewItem(const NSTabViewItem* item) const
{
    const auto found =
        std::find_if(m_items.begin(), m_items.end(), [&](const auto& held) { return held.get() == item; });
    return found == m_items.end() ? NSNotFound : NSInteger(found - m_items.begin());
}

void NSTabView::addTabViewItem(std::shared_ptr<NSTabViewItem> item)
{
    insertTabViewItem(std::move(item), numberOfTabViewItems());
}

void NSTabView::insertTabViewItem(std::shared_ptr<NSTabViewItem> item, NSInteger index)
{
    if (!item)
        return;
    if (NSTabView* other = item->m_tabView)
        other->removeTabViewItem(item.get());
    // Checked after the removal above, which may have shortened this very list: adding the last of
    // three items again asks for index 3, finds two left and appends at 2.
    if (index < 0 || index > numberOfTabViewItems())
        index = numberOfTabViewItems();
    item->m_tabView = this;
    m_items.insert(m_items.begin() + index, item);
    // QTabBar makes its first tab current and signals it; unguarded, that would select the item
    // before its view is adopted.
    m_syncingTabs = true;
    m_tabBar->insertTab(int(index), QString::fromStdString(item->label()));
    m_syncingTabs = false;
    adopt(*item);
    // With nothing selected, adopt has just hidden the first item's view; showSelected reveals it.
    if (!m_selected)
        m_selected = item.get();
    showSelected();
}

void NSTabView::removeTabViewItem(NSTabViewItem* item)
{
    const NSInteger index = indexOfTabViewItem(item);
    if (index == NSNotFound)
        return;
    // Keeps the item alive past the erase, which may drop the last other reference to it.
    const std::shared_ptr<NSTabViewItem> held = m_items[std::size_t(index)];
    m_items.erase(m_items.begin() + index);
    m_syncingTabs = true;
    m_tabBar->removeTab(int(index));
    m_syncingTabs = false;
    held->m_tabView = nullptr;
    if (NSView* view = held->view()) {
        // Back to the item, which owns it.
        view->setKeptWhenRemoved(true);
        view->removeFromSuperview();
        // The item's destructor deletes its view only when that has no parent.
        view->setParent(nullptr);
    }
    // The item that slid into the gap is selected. After removing index 2 of three, min(2, 1)
    // picks index 1, the new last one.
    if (m_selected == item)
        m_selected =
            m_items.empty() ? nullptr : m_items[std::size_t(std::min(index, numberOfTabViewItems() - 1))].get();
    showSelected();
}

void NSTabView::selectTabViewItemAtIndex(NSInteger index)
{
    selectTabViewItem(tabViewItemAtIndex(index));
}

void NSTabView::selectTabViewItem(NSTabViewItem* item)
{
    // Stopping at the item already selected also avoids needless work when the tab bar repeats a
    // selection.
    if (!item || item->m_tabView != this || item == m_selected)
        return;
    m_selected = item;
    showSelected();
}

CGFloat NSTabView::tabBarHeight() const
{
    return m_items.empty() ? 0 : CGFloat(m_tabBar->sizeHint().height());
}

CGRect NSTabView::contentRect() const
{
    const CGRect b = bounds();
    // Never negative, even when the view is shorter than its tabs. Bounds of 300 by 200 at the
    // origin with tabs 30 high give a height of 170, at y 0, or at y 30 when flipped.
    const CGFloat height = std::max<CGFloat>(0, b.size.height - tabBarHeight());
    // The tabs run along the visual top: the high end of the y axis unless flipped.
    const CGFloat y = isFlipped() ? b.origin.y + (b.size.height - height) : b.origin.y;
    return CGRectMake(b.origin.x, y, b.size.width, height);
}

void NSTabView::adopt(NSTabViewItem& item)
{
    NSView* view = item.view();
    if (!view)
        return;
    view->setKeptWhenRemoved(true);
    addSubview(view);
    view->setFrame(contentRect());
    view->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
    view->setHidden(&item != m_selected);
}

// Runs after the item has stored its new view, which is why the old one is passed separately.
void NSTabView::itemViewDidChange(NSTabViewItem& item, NSView* old)
{
    if (old) {
        // The item no longer shows it: it is released as the platform releases a removed view.
        old->setKeptWhenRemoved(false);
        old->removeFromSuperview();
    }
    NSView* view = item.view();
    if (!view)
        return;
    // Frame and mask are read before addSubview and set again after it, whereas adopt imposes the
    // content rectangle.
    const CGRect frame = view->frame();
    const NSAutoresizingMaskOptions mask = view->autoresizingMask();
    view->setKeptWhenRemoved(true);
    addSubview(view);
    // A view given its place by the caller keeps it.
    view->setFrame(frame);
    view->setAutoresizingMask(mask);
    view->setHidden(&item != m_selected);
    // The new view keeps its own frame, so it could otherwise cover the tabs.
    m_tabBar->raise();
}

void NSTabView::itemLabelDidChange(NSTabViewItem& item)
{
    const NSInteger index = indexOfTabViewItem(&item);
    if (index != NSNotFound)
        m_tabBar->setTabText(int(index), QString::fromStdString(item.label()));
}

void NSTabView::showSelected()
{
    for (const auto& item : m_items)
        if (NSView* view = item->view())
            view->setHidden(item.get() != m_selected);
    // setCurrentIndex signals a change, which would otherwise come back in as a user's selection.
    m_syncingTabs = true;
    m_tabBar->setVisible(!m_items.empty());
    m_tabBar->setCurrentIndex(m_selected ? int(indexOfTabViewItem(m_selected)) : -1);
    // These are Qt's own coordinates, where y 0 is the visual top whether or not the view is
    // flipped.
    m_tabBar->setGeometry(0, 0, width(), int(tabBarHeight()));
    m_tabBar->raise();
    m_syncingTabs = false;
}

void NSTabView::resizeEvent(QResizeEvent* event)
{
    NSView::resizeEvent(event);
    // Only the tabs are placed here; an adopted page follows the size through its autoresizing
    // mask.
    m_tabBar->setGeometry(0, 0, width(), int(tabBarHeight()));
}
