#include "Platform/AppKit/NSTabViewItem.h"

#include "Platform/AppKit/NSTabView.h"

NSTabViewItem::NSTabViewItem(std::string identifier) : m_identifier(std::move(identifier)) {}

NSTabViewItem::~NSTabViewItem()
{
    // A view in a tab view goes with the tab view; one that is nobody's subview is ours alone.
    if (m_view && !m_view->parent())
        delete m_view.data();
}

void NSTabViewItem::setLabel(const std::string& label)
{
    m_label = label;
    if (m_tabView)
        m_tabView->itemLabelDidChange(*this);
}

void NSTabViewItem::setView(NSView* view)
{
    NSView* old = m_view.data();
    if (old == view)
        return;
    m_view = view;
    if (m_tabView) {
        m_tabView->itemViewDidChange(*this, old);
        return;
    }
    if (old && !old->parent())
        delete old;
}
