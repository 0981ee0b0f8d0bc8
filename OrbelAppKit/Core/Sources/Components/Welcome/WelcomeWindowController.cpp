/*
 * Shows the bundled welcome page in a fixed-size window and reacts to the message by which the
 * page asks to be hidden. The default constructor builds the window and runs windowDidLoad, which
 * installs the web view and calls resetContent to load the page. The web view and its
 * configuration are made lazily: webView() asks webConfig(), which registers this controller for
 * the close message before the view sees the configuration. When that message arrives, the window
 * is ordered out and resetContent runs again, so the same window and view serve the next showing.
 */
#include "OrbelAppKit/Core/Sources/Components/Welcome/WelcomeWindowController.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSWindow+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/OAKit.h"
#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Launch.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSData.h"
#include "Platform/Foundation/NSUserDefaults.h"

#include <QStringDecoder>

namespace {

// The bytes as text when they are well-formed UTF-8 (a byte-order mark is dropped).
std::optional<std::string> utf8Text(const NSData& data)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text =
        decoder.decode(QByteArrayView(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())));
    if (decoder.hasError())
        return std::nullopt;
    return text.toStdString();
}

} // namespace

WelcomeWindowController& WelcomeWindowController::sharedController()
{
    // Made once, kept for the whole run: the page's messages may arrive at any time.
    static WelcomeWindowController* const controller = new WelcomeWindowController;
    return *controller;
}

void WelcomeWindowController::showSharedWindow(NSObject* sender)
{
    sharedController().showWindow(sender);
}

void WelcomeWindowController::showSharedWindowIfUpdate(NSObject* sender)
{
    // The shared controller is reached inside the branch, so a launch without an update builds
    // neither window nor web view.
    if (didUpdateVersion(NSUserDefaults::standardUserDefaults()))
        sharedController().showWindow(sender);
}

WelcomeWindowController::WelcomeWindowController()
    : NSWindowController(
        NSWindowMakeWithTitle(local(*OAKit::bundle(), "WelcomeWindowController.WindowTitle"), WelcomeWindowContentSize))
{
    NSWindow* window = this->window();
    // With equal minimum and maximum there is no size left to drag to.
    window->setContentMinSize(WelcomeWindowContentSize);
    window->setContentMaxSize(WelcomeWindowContentSize);
    registerAction("resetContent", &WelcomeWindowController::performResetContent);
    // During construction virtual calls stop at this class, so a subclass's webView(), webConfig()
    // or resetContent() is not used for this first load.
    windowDidLoad();
}

WelcomeWindowController::WelcomeWindowController(NSWindow* window) : NSWindowController(window)
{
    // This constructor does not call windowDidLoad itself; until that runs, the given window keeps
    // its own content view.
    registerAction("resetContent", &WelcomeWindowController::performResetContent);
}

WelcomeWindowController::WelcomeWindowController(NSCoder*)
{
    fatalError("init(coder:) has not been implemented");
}

WelcomeWindowController::~WelcomeWindowController()
{
    // The configuration is shared and may outlive this controller, so the handler registered in
    // webConfig() must be taken out here.
    if (m_webConfig)
        m_webConfig->userContentController->removeScriptMessageHandlerForName(std::string(WelcomeCloseMessageName));
    // A view that never became the content view has no owner but this controller.
    if (m_webView && !m_webView->window() && !m_webView->parent())
        delete m_webView.data();
}

void WelcomeWindowController::windowDidLoad()
{
    NSWindowController::windowDidLoad();
    NSWindow* window = this->window();
    if (!window)
        fatalError("The welcome window controller has no window");
    window->setContentView(webView());
    resetContent();
}

WKWebView* WelcomeWindowController::webView()
{
    if (!m_webView) {
        NSWindow* window = this->window();
        if (!window || !window->contentView())
            fatalError("The welcome window controller has no window or content view");
        // On the first windowDidLoad this frame is that of the window's earlier content view,
        // which the web view then replaces.
        m_webView = new WKWebView(window->contentView()->frame(), webConfig());
    }
    return m_webView;
}

void WelcomeWindowController::setWebView(WKWebView* view)
{
    WKWebView* old = m_webView;
    // Without this return, setting the same unattached view again would delete the view just kept.
    if (old == view)
        return;
    m_webView = view;
    // A window or a parent means that something else owns the old view; deleting it here as well
    // would destroy it twice.
    if (old && !old->window() && !old->parent())
        delete old;
}

std::shared_ptr<WKWebViewConfiguration> WelcomeWindowController::webConfig()
{
    if (!m_webConfig) {
        auto config = std::make_shared<WKWebViewConfiguration>();
        config->userContentController->addScriptMessageHandler(this, std::string(WelcomeCloseMessageName));
        m_webConfig = std::move(config);
    }
    return m_webConfig;
}

void WelcomeWindowController::setWebConfig(std::shared_ptr<WKWebViewConfiguration> config)
{
    m_webConfig = std::move(config);
}

void WelcomeWindowController::resetContent()
{
    const auto page =
        URLForHTMLResource(*NSBundle::mainBundle(), std::string(WelcomeHTMLPage), std::string(WelcomeHTMLFolder));
    if (!page) {
        consolePrintLine("Welcome HTML content was not found (expected in a subdirectory named WelcomeHTML)");
        return;
    }
    // Both failure paths return before webView() is called, so they neither create a view nor
    // disturb a loaded one.
    const auto data = NSDataWithContentsOfURL(*page);
    const auto text = data ? utf8Text(*data) : std::nullopt;
    if (!text) {
        consolePrintLine("Cannot load welcome content at " + page->absoluteString());
        return;
    }
    // The base is the folder holding index.html, so the page's relative pictures and style sheets
    // are found beside it.
    webView()->loadHTMLString(*text, page->URLByDeletingLastPathComponent());
}

void WelcomeWindowController::userContentController(WKUserContentController&, const WKScriptMessage& message)
{
    if (message.name != WelcomeCloseMessageName)
        return;
    if (NSWindow* window = this->window())
        window->orderOut(nullptr);
    // Reloading after the window is hidden keeps the page's return to its initial state out of
    // sight.
    resetContent();
}
