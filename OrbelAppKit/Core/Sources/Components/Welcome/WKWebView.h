#pragma once

#include "OrbelAppKit/Core/Sources/Components/Welcome/WKWebViewConfiguration.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/Foundation/NSURL.h"

#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWebEngineView;

// A view that shows web pages (Qt WebEngine). The pages get window.webkit.messageHandlers.<name>
// for each handler of the configuration's user content controller, so that a page written for
// the platform's web view posts its messages unchanged: a script run as each document is
// created defines those objects over a Qt WebChannel, which carries what they post back to the
// user content controller on the main thread. When the application is about to quit, the page
// is released, before the web engine releases what pages depend on.
class WKWebView : public NSView {
public:
    WKWebView(CGRect frame, std::shared_ptr<WKWebViewConfiguration> configuration);
    ~WKWebView() override;

    std::string className() const override { return "WKWebView"; }

    const std::shared_ptr<WKWebViewConfiguration>& configuration() const { return m_configuration; }

    // Shows the HTML text; its relative references (pictures, style sheets, scripts) resolve
    // against baseURL, a file URL or a bundle's resource URL ("qrc:/Kadrix/WelcomeHTML/").
    void loadHTMLString(const std::string& html, const std::optional<NSURL>& baseURL);
    // Whether a load started and has not finished yet.
    bool isLoading() const { return m_loading; }
    // Runs a script in the current page; the completion gets its result (invalid when the script
    // failed or gave nothing a variant holds), on the main thread, unless the view went first.
    void evaluateJavaScript(const std::string& script, std::function<void(const QVariant& result)> completion = {});

    // Told after each load, with whether it succeeded.
    std::function<void(bool ok)> onLoadFinished;

    // The Qt view inside, for screenshots and focus; none once the page has been released.
    QWebEngineView* engineView() const;

private:
    void installMessageHandlerScript();
    // Deletes the page (the Qt view holding it); the web view shows nothing afterwards.
    void releasePage();

    struct Engine;
    std::unique_ptr<Engine> m_engine;
    std::shared_ptr<WKWebViewConfiguration> m_configuration;
    unsigned long long m_scriptRevision = 0;
    bool m_loading = false;
};
