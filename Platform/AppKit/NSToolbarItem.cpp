/*
 * Couples an item to a QAction: the setters for label, tooltip, image and enabled state copy each
 * value into it, and its triggered signal leads to performClick. A view is only stored here; the
 * toolbar reads it when it rebuilds.
 */
#include "Platform/AppKit/NSToolbarItem.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSToolbar.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/CoreGraphics/QtBridge.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>

NSToolbarItem::NSToolbarItem(std::string itemIdentifier)
    : m_identifier(std::move(itemIdentifier)), m_qAction(std::make_unique<QAction>())
{
    QObject::connect(m_qAction.get(), &QAction::triggered, m_qAction.get(), [this] { performClick(); });
}

// Defined here because unique_ptr needs the complete QAction type to delete it.
NSToolbarItem::~NSToolbarItem() = default;

void NSToolbarItem::setLabel(const std::string& label)
{
    m_label = label;
    m_qAction->setText(QString::fromStdString(label));
}

void NSToolbarItem::setToolTip(const std::string& toolTip)
{
    m_toolTip = toolTip;
    m_qAction->setToolTip(QString::fromStdString(toolTip));
}

void NSToolbarItem::setImage(CGImageRef image)
{
    m_image = std::move(image);
    m_qAction->setIcon(m_image ? QIcon(QPixmap::fromImage(QtBridge::toQImage(*m_image))) : QIcon());
}

void NSToolbarItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
    m_qAction->setEnabled(enabled);
}

void NSToolbarItem::setView(NSView* view)
{
    m_view = view;
}

void NSToolbarItem::performClick()
{
    if (!m_enabled)
        return;
    // Selection moves before the action is sent, so the receiver already sees the new selected
    // identifier.
    if (m_toolbar)
        m_toolbar->itemClicked(*this);
    if (!m_action.empty() && NSApp())
        NSApp()->sendAction(m_action, target(), this);
}
