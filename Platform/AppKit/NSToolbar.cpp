/*
 * Keeps a list of items and mirrors it into a QToolBar. Setting the delegate, inserting and
 * removing change m_items first and then call rebuild, which empties the Qt toolbar and fills it
 * again in list order. A click comes back from an item through itemClicked, which moves the
 * selection. The Qt toolbar belongs to this object until setWindow hands it to a window; it can
 * then go away earlier, which is why methods test the pointer.
 */
#include "Platform/AppKit/NSToolbar.h"

#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"

#include <QAction>
#include <QSizePolicy>
#include <QToolBar>

#include <algorithm>

NSToolbar::NSToolbar(std::string identifier) : m_identifier(std::move(identifier)), m_qToolBar(new QToolBar)
{
    m_qToolBar->setMovable(false);
    m_qToolBar->setFloatable(false);
    setDisplayMode(m_displayMode);
}

// Items are shared and can outlive the toolbar, so each loses its back-pointer; a later
// performClick would otherwise call into a destroyed object.
NSToolbar::~NSToolbar()
{
    for (const auto& item : m_items) {
        item->m_toolbar = nullptr;
        // Item views belong to their items' owners, not to the Qt toolbar.
        if (item->view())
            item->view()->setParent(nullptr);
    }
    if (m_ownsQToolBar)
        delete m_qToolBar.data();
}

// m_selected is kept across the change, so a new item with the same identifier comes up checked
// when the new delegate lists it as selectable.
void NSToolbar::setDelegate(NSToolbarDelegate* delegate)
{
    m_delegate = delegate;
    for (const auto& item : m_items)
        item->m_toolbar = nullptr;
    m_items.clear();
    if (m_delegate)
        for (const std::string& identifier : m_delegate->toolbarDefaultItemIdentifiers(this))
            if (auto item = makeItem(identifier))
                m_items.push_back(std::move(item));
    rebuild();
}

// The three built-in identifiers are matched before the delegate is consulted, so they work
// without one. For any other identifier the result may be null, and both callers then add nothing.
std::shared_ptr<NSToolbarItem> NSToolbar::makeItem(const std::string& identifier)
{
    std::shared_ptr<NSToolbarItem> item;
    if (identifier == NSToolbarFlexibleSpaceItemIdentifier || identifier == NSToolbarSpaceItemIdentifier
        || identifier == NSToolbarSeparatorItemIdentifier)
        item = std::make_shared<NSToolbarItem>(identifier);
    else if (m_delegate)
        item = m_delegate->toolbarItemForItemIdentifier(this, identifier, true);
    if (item)
        item->m_toolbar = this;
    return item;
}

void NSToolbar::insertItemWithItemIdentifier(const std::string& identifier, NSInteger index)
{
    auto item = makeItem(identifier);
    if (!item)
        return;
    // An index out of range appends: with 3 items, -1 and 7 both become 3.
    if (index < 0 || index > NSInteger(m_items.size()))
        index = NSInteger(m_items.size());
    m_items.insert(m_items.begin() + index, std::move(item));
    rebuild();
}

void NSToolbar::removeItemAtIndex(NSInteger index)
{
    if (index < 0 || index >= NSInteger(m_items.size()))
        return;
    m_items[std::size_t(index)]->m_toolbar = nullptr;
    // rebuild visits only the items still in the list, so this view has to be detached here.
    if (NSView* view = m_items[std::size_t(index)]->view())
        view->setParent(nullptr);
    m_items.erase(m_items.begin() + index);
    rebuild();
}

void NSToolbar::rebuild()
{
    if (!m_qToolBar)
        return;
    // Views stay with their items while the toolbar is rebuilt.
    for (const auto& item : m_items)
        if (item->view())
            item->view()->setParent(nullptr);
    m_qToolBar->clear();
    for (const auto& item : m_items) {
        const std::string& identifier = item->itemIdentifier();
        if (identifier == NSToolbarSeparatorItemIdentifier) {
            m_qToolBar->addSeparator();
        } else if (identifier == NSToolbarFlexibleSpaceItemIdentifier || identifier == NSToolbarSpaceItemIdentifier) {
            auto* space = new QWidget;
            if (identifier == NSToolbarFlexibleSpaceItemIdentifier)
                space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            else
                space->setFixedWidth(8);
            m_qToolBar->addWidget(space);
        } else if (NSView* view = item->view()) {
            m_qToolBar->addWidget(view);
            view->show();
        } else {
            // Checkable goes first, since Qt shows a checked state only on a checkable action.
            item->qAction()->setCheckable(isSelectable(identifier));
            item->qAction()->setChecked(m_selected == identifier);
            m_qToolBar->addAction(item->qAction());
        }
    }
}

void NSToolbar::setDisplayMode(NSToolbarDisplayMode mode)
{
    m_displayMode = mode;
    if (!m_qToolBar)
        return;
    switch (mode) {
    case NSToolbarDisplayMode::IconOnly: m_qToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly); break;
    case NSToolbarDisplayMode::LabelOnly: m_qToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly); break;
    case NSToolbarDisplayMode::Default:
    case NSToolbarDisplayMode::IconAndLabel: m_qToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon); break;
    }
}

void NSToolbar::setVisible(bool visible)
{
    m_visible = visible;
    if (m_qToolBar)
        m_qToolBar->setVisible(visible);
}

bool NSToolbar::isSelectable(const std::string& identifier) const
{
    if (!m_delegate)
        return false;
    const auto selectable = m_delegate->toolbarSelectableItemIdentifiers(const_cast<NSToolbar*>(this));
    return std::find(selectable.begin(), selectable.end(), identifier) != selectable.end();
}

// An empty optional equals no identifier, so it unchecks every item. No action is sent.
void NSToolbar::setSelectedItemIdentifier(std::optional<std::string> identifier)
{
    m_selected = std::move(identifier);
    for (const auto& item : m_items)
        item->qAction()->setChecked(m_selected == item->itemIdentifier());
}

// Qt has already toggled a checkable action when its click arrives here; selecting again restores
// the check, so clicking the selected item leaves it selected.
void NSToolbar::itemClicked(NSToolbarItem& item)
{
    if (isSelectable(item.itemIdentifier()))
        setSelectedItemIdentifier(item.itemIdentifier());
}

void NSToolbar::setWindow(NSWindow* window)
{
    if (!window || !m_qToolBar)
        return;
    window->setToolbar(this);
    window->setToolbarView(m_qToolBar.data());
    m_ownsQToolBar = false;
    // Applies a visibility that may have been set before the toolbar had a window.
    m_qToolBar->setVisible(m_visible);
}
