/*
 * Mirrors a vector of shared items into a QMenu, whose item actions belong to the items.
 * Insertions end in insertItem and attach, and removals in removeItemAtIndex, so the vector and
 * the Qt menu keep the same order. Qt's show and hide signals drive validation: while the menu
 * shows, each action carries its item's real enabled state, and between showings syncEnabled keeps
 * the actions of autoenabled items enabled for their shortcuts.
 */
#include "Platform/AppKit/NSMenu.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSView.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace {

void installContextMenuPresenter()
{
    // The static's initializer runs once, so the first menu made registers the presenter and later
    // menus skip it.
    static const bool installed = [] {
        NSView::setContextMenuPresenter(
            [](NSMenu* menu, const NSEvent& event, NSView* view) { NSMenu::popUpContextMenu(menu, event, view); });
        return true;
    }();
    (void)installed;
}

} // namespace

NSMenu::NSMenu(std::string title) : m_title(std::move(title)), m_qMenu(std::make_unique<QMenu>())
{
    installContextMenuPresenter();
    m_qMenu->setTitle(QString::fromStdString(m_title));
    QObject::connect(m_qMenu.get(), &QMenu::aboutToShow, m_qMenu.get(), [this] { aboutToShow(); });
    QObject::connect(m_qMenu.get(), &QMenu::aboutToHide, m_qMenu.get(), [this] { aboutToHide(); });
}

NSMenu::~NSMenu()
{
    // Items are shared and may outlive the menu, so their plain back pointers are cleared.
    for (const auto& item : m_items)
        item->m_menu = nullptr;
}

QMenu* NSMenu::qMenu() const
{
    return m_qMenu.get();
}

void NSMenu::setTitle(const std::string& title)
{
    m_title = title;
    m_qMenu->setTitle(QString::fromStdString(title));
}

NSMenuItem* NSMenu::itemAtIndex(NSInteger index) const
{
    return index >= 0 && index < numberOfItems() ? m_items[std::size_t(index)].get() : nullptr;
}

NSMenuItem* NSMenu::itemWithTag(NSInteger tag) const
{
    // An absent tag gives -1, which itemAtIndex turns into nullptr.
    return itemAtIndex(indexOfItemWithTag(tag));
}

NSMenuItem* NSMenu::itemWithTitle(const std::string& title) const
{
    return itemAtIndex(indexOfItemWithTitle(title));
}

NSInteger NSMenu::indexOfItem(const NSMenuItem* item) const
{
    const auto found = std::find_if(m_items.begin(), m_items.end(), [&](const auto& i) { return i.get() == item; });
    return found == m_items.end() ? -1 : NSInteger(found - m_items.begin());
}

NSInteger NSMenu::indexOfItemWithTag(NSInteger tag) const
{
    const auto found = std::find_if(m_items.begin(), m_items.end(), [&](const auto& i) { return i->tag() == tag; });
    return found == m_items.end() ? -1 : NSInteger(found - m_items.begin());
}

NSInteger NSMenu::indexOfItemWithTitle(const std::string& title) const
{
    const auto found = std::find_if(m_items.begin(), m_items.end(), [&](const auto& i) { return i->title() == title; });
    return found == m_items.end() ? -1 : NSInteger(found - m_items.begin());
}

void NSMenu::addItem(std::shared_ptr<NSMenuItem> item)
{
    insertItem(std::move(item), numberOfItems());
}

void NSMenu::insertItem(std::shared_ptr<NSMenuItem> item, NSInteger index)
{
    if (!item)
        return;
    if (NSMenu* previous = item->menu())
        previous->removeItem(item.get());
    // Checked after the removal, which may have shortened this very menu: moving the first of 3
    // items to index 3 finds 2 items left and appends at 2.
    if (index < 0 || index > numberOfItems())
        index = numberOfItems();
    // Taken before the move, which leaves the pointer null.
    NSMenuItem& added = *item;
    m_items.insert(m_items.begin() + index, std::move(item));
    attach(added, index);
}

void NSMenu::attach(NSMenuItem& item, NSInteger index)
{
    item.m_menu = this;
    // The item is already in the vector, so its successor is at index + 1; a null action makes Qt
    // append.
    QAction* before = index + 1 < numberOfItems() ? m_items[std::size_t(index + 1)]->qAction() : nullptr;
    m_qMenu->insertAction(before, item.qAction());
    item.syncEnabled();
}

NSMenuItem* NSMenu::addItemWithTitle(const std::string& title, const std::string& action,
                                     const std::string& keyEquivalent)
{
    auto item = std::make_shared<NSMenuItem>(title, action, keyEquivalent);
    NSMenuItem* added = item.get();
    addItem(std::move(item));
    return added;
}

void NSMenu::removeItem(NSMenuItem* item)
{
    removeItemAtIndex(indexOfItem(item));
}

void NSMenu::removeItemAtIndex(NSInteger index)
{
    if (index < 0 || index >= numberOfItems())
        return;
    // Keeps the item alive until it is detached: the menu may hold its last reference.
    const std::shared_ptr<NSMenuItem> item = m_items[std::size_t(index)];
    m_items.erase(m_items.begin() + index);
    m_qMenu->removeAction(item->qAction());
    item->m_menu = nullptr;
    // With no menu, the deferral in syncEnabled ends and the action takes the item's own enabled
    // state.
    item->syncEnabled();
}

void NSMenu::removeAllItems()
{
    while (!m_items.empty())
        removeItemAtIndex(numberOfItems() - 1);
}

void NSMenu::setAutoenablesItems(bool autoenables)
{
    m_autoenables = autoenables;
    for (const auto& item : m_items)
        item->syncEnabled();
}

bool NSMenu::validate(NSMenuItem& item) const
{
    if (item.isSeparatorItem())
        return false;
    // An item that opens a submenu has nothing to send.
    if (item.hasSubmenu() && item.action().empty())
        return true;
    if (item.action().empty())
        return false;
    NSApplication* application = NSApp();
    return application && application->validateItem(item, item.target());
}

void NSMenu::update()
{
    if (!m_autoenables)
        return;
    for (const auto& item : m_items)
        if (!item->isSeparatorItem())
            item->setEnabled(validate(*item));
}

void NSMenu::aboutToShow()
{
    if (m_delegate)
        m_delegate->menuNeedsUpdate(this);
    // Set before update, so that the setEnabled calls inside it reach the Qt actions instead of
    // being held enabled. The delegate has had its chance to change the items by now, so new ones
    // are validated too.
    m_showing = true;
    update();
    if (m_delegate)
        m_delegate->menuWillOpen(this);
}

void NSMenu::aboutToHide()
{
    // Cleared before the loop, because syncEnabled reads it: in an autoenabling menu, items greyed
    // out while showing get enabled actions again, and their shortcuts reach performAction.
    m_showing = false;
    for (const auto& item : m_items)
        item->syncEnabled();
    if (m_delegate)
        m_delegate->menuDidClose(this);
}

bool NSMenu::isShown() const
{
    return m_qMenu->isVisible();
}

void NSMenu::popUpContextMenu(NSMenu* menu, const NSEvent& event, NSView* view)
{
    if (!menu || !view)
        return;
    menu->popUpMenuAtLocation(event.locationInView(view), view);
}

void NSMenu::popUpMenuAtLocation(CGPoint location, NSView* view)
{
    const QPoint global = view ? view->mapToGlobal(view->qtPointFromBounds(location)).toPoint()
                               : QPoint(int(location.x), int(location.y));
    m_qMenu->popup(global);
}
