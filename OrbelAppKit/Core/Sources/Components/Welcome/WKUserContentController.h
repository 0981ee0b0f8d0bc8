#pragma once

#include <map>
#include <string>
#include <vector>

class WKUserContentController;

// What a page posted through window.webkit.messageHandlers.<name>.postMessage(body).
struct WKScriptMessage {
    // The handler name the page used.
    std::string name;
    // The body as JSON text ("null" when the page gave none).
    std::string body;
};

// Receives the messages posted to the name it was registered under. Called on the main thread.
class WKScriptMessageHandler {
public:
    virtual ~WKScriptMessageHandler() = default;
    virtual void userContentController(WKUserContentController& controller, const WKScriptMessage& message) = 0;
};

// The script message handlers of the pages of the web views made with one configuration: a page
// sees window.webkit.messageHandlers.<name> only for the names registered here, and what it
// posts goes to the handler of that exact name.
class WKUserContentController {
public:
    WKUserContentController() = default;
    WKUserContentController(const WKUserContentController&) = delete;
    WKUserContentController& operator=(const WKUserContentController&) = delete;

    // The handler is not owned: it must stay alive until it is removed or this controller goes
    // (the welcome window's controller, its only user, lives for the whole run). A name that is
    // taken already keeps its first handler. Pages see the change from their next load.
    void addScriptMessageHandler(WKScriptMessageHandler* handler, const std::string& name);
    void removeScriptMessageHandlerForName(const std::string& name);
    std::vector<std::string> messageHandlerNames() const;

    // Hands a message that a page posted to the handler of its name; a name without handler
    // (the page's script was older than a removal) is dropped.
    void didReceiveScriptMessage(const WKScriptMessage& message);

    // Bumped at each change, so that web views know when to renew their pages' scripts.
    unsigned long long revision() const { return m_revision; }

private:
    std::map<std::string, WKScriptMessageHandler*> m_handlers;
    unsigned long long m_revision = 0;
};
