/*
 * Keeps a table from action names to handlers and runs the handler registered for a name.
 * Performing only looks the name up; whether an item may be used now is a separate question, which
 * validateItem routes by the item's kind to one of two overridable checks.
 */
#include "Platform/AppKit/NSActionTarget.h"

bool NSActionTarget::respondsToAction(std::string_view action) const
{
    return m_actions.find(action) != m_actions.end();
}

bool NSActionTarget::performAction(std::string_view action, NSObject* sender)
{
    auto found = m_actions.find(action);
    if (found == m_actions.end())
        return false;
    // A handler may unregister actions (itself included): call a copy.
    ActionHandler handler = found->second;
    handler(sender);
    return true;
}

bool NSActionTarget::validateMenuItem(NSMenuItem&)
{
    return true;
}

bool NSActionTarget::validateUserInterfaceItem(NSValidatedUserInterfaceItem&)
{
    return true;
}

bool NSActionTarget::validateItem(NSValidatedUserInterfaceItem& item)
{
    if (NSMenuItem* menuItem = item.asMenuItem())
        return validateMenuItem(*menuItem);
    return validateUserInterfaceItem(item);
}

void NSActionTarget::registerAction(std::string action, ActionHandler handler)
{
    // Registering a name again replaces its earlier handler, so a derived constructor can take
    // over an action its base registered.
    m_actions[std::move(action)] = std::move(handler);
}

void NSActionTarget::unregisterAction(std::string_view action)
{
    if (auto found = m_actions.find(action); found != m_actions.end())
        m_actions.erase(found);
}
