#pragma once

#include "OrbelAppKit/Core/Sources/Components/Welcome/WKUserContentController.h"
#include "OrbelAppKit/Core/Sources/Components/Welcome/WKWebView.h"
#include "OrbelAppKit/Core/Sources/Components/Welcome/WKWebViewConfiguration.h"
#include "Platform/AppKit/NSWindowController.h"

#include <QPointer>

#include <memory>
#include <string_view>

class NSCoder;

// The script message by which the welcome page hides its window (exact, case-sensitive).
inline constexpr std::string_view WelcomeCloseMessageName = "closeWelcomeWindow";
// The page, in the main bundle: WelcomeHTML/index.html.
inline constexpr std::string_view WelcomeHTMLFolder = "WelcomeHTML";
inline constexpr std::string_view WelcomeHTMLPage = "index";
// The window's content size, which the user cannot change.
inline constexpr CGSize WelcomeWindowContentSize = {760, 600};

// The welcome window: the application's bundled welcome page in a web view, in a window of fixed
// size. Shown after a version update (the first launch counts) and on demand; the page hides
// the window itself by posting "closeWelcomeWindow", after which the page is loaded afresh for
// the next showing. One shared controller per run, made on first use and kept. Main thread only.
class WelcomeWindowController : public NSWindowController, public WKScriptMessageHandler {
public:
    // The shared controller; made (window, web view, page loaded) on the first call.
    static WelcomeWindowController& sharedController();
    // Shows the shared window.
    static void showSharedWindow(NSObject* sender = nullptr);
    // Shows the shared window only when the launch bookkeeping says the version was updated;
    // otherwise makes nothing at all.
    static void showSharedWindowIfUpdate(NSObject* sender = nullptr);

    // Makes the titled window of fixed size, the web view and loads the page. The shared
    // controller is made this way; tests make their own.
    WelcomeWindowController();
    // Takes the window; no web view or configuration yet.
    explicit WelcomeWindowController(NSWindow* window);
    // Not supported: stops the program.
    explicit WelcomeWindowController(NSCoder* coder);
    ~WelcomeWindowController() override;

    std::string className() const override { return "WelcomeWindowController"; }

    void windowDidLoad() override;

    // Made on first read with the configuration, over the content view's frame; the window and
    // its content view must exist by then (the program stops otherwise).
    virtual WKWebView* webView();
    // The new view is kept (it becomes the window's content view at the next windowDidLoad);
    // the old one is released unless it is the content view, which the window releases.
    virtual void setWebView(WKWebView* view);
    // Made on first read: a user content controller with this controller as the handler of
    // "closeWelcomeWindow".
    virtual std::shared_ptr<WKWebViewConfiguration> webConfig();
    virtual void setWebConfig(std::shared_ptr<WKWebViewConfiguration> config);

    // Loads the welcome page from the main bundle into the web view again. No page, or one that
    // is not UTF-8 text: a console line, and the web view keeps what it showed.
    virtual void resetContent();

    // The page's messages: "closeWelcomeWindow" hides the window (it is not closed) and reloads
    // the page; every other name is ignored, and no body is ever read.
    void userContentController(WKUserContentController& controller, const WKScriptMessage& message) override;

private:
    void performResetContent(NSObject*) { resetContent(); }

    QPointer<WKWebView> m_webView; // the window owns it once it is the content view
    std::shared_ptr<WKWebViewConfiguration> m_webConfig;
};
