/*
 * Keeps a table from name to message handler and passes each page message to the handler of its
 * name, raising a revision number whenever the table really changes.
 */
#include "OrbelAppKit/Core/Sources/Components/Welcome/WKUserContentController.h"

void WKUserContentController::addScriptMessageHandler(WKScriptMessageHandler* handler, const std::string& name)
{
    if (!handler || m_handlers.contains(name))
        return;
    m_handlers.emplace(name, handler);
    ++m_revision;
}

void WKUserContentController::removeScriptMessageHandlerForName(const std::string& name)
{
    // An unknown name leaves the revision alone, so web views don't reinstall their script for
    // nothing.
    if (m_handlers.erase(name) > 0)
        ++m_revision;
}

std::vector<std::string> WKUserContentController::messageHandlerNames() const
{
    std::vector<std::string> names;
    names.reserve(m_handlers.size());
    for (const auto& [name, handler] : m_handlers)
        names.push_back(name);
    return names;
}

void WKUserContentController::didReceiveScriptMessage(const WKScriptMessage& message)
{
    const auto it = m_handlers.find(message.name);
    if (it != m_handlers.end())
        it->second->userContentController(*this, message);
}
