#include "OrbelAppKit/Core/Sources/Components/Welcome/WKWebView.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace {

// The name under which the bridge is published on the page's web channel.
constexpr auto BridgeObjectName = "webkitMessageHandlers";
// The name of the document-creation script, so that it can be replaced.
constexpr auto MessageHandlerScriptName = "webkitMessageHandlers";

// Carries what the page posts back to the user content controller.
class MessageBridge : public QObject {
    Q_OBJECT

public:
    explicit MessageBridge(std::shared_ptr<WKUserContentController> controller) : m_controller(std::move(controller)) {}

public slots:
    void postMessage(const QString& name, const QJsonValue& body)
    {
        QJsonArray wrapped{body};
        QByteArray text = QJsonDocument(wrapped).toJson(QJsonDocument::Compact);
        // "[<body>]" without its brackets is the body's own JSON text.
        text = text.mid(1, text.size() - 2);
        m_controller->didReceiveScriptMessage({name.toStdString(), text.toStdString()});
    }

private:
    std::shared_ptr<WKUserContentController> m_controller;
};

// The web engine speaks up at every start (its start-up parameters, Chromium's own log lines
// about a missing GPU or sandbox helpers) though nothing is wrong: only fatal errors reach the
// console, unless whoever starts the program asks for more through the usual variables.
void quietEngineStart()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--log-level")) {
        flags = (flags.trimmed() + " --log-level=3").trimmed();
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        return;
    static QLoggingCategory::CategoryFilter previous = nullptr;
    previous = QLoggingCategory::installFilter([](QLoggingCategory* category) {
        if (previous)
            previous(category);
        if (qstrcmp(category->categoryName(), "qt.webenginecontext") == 0) {
            category->setEnabled(QtDebugMsg, false);
            category->setEnabled(QtInfoMsg, false);
        }
    });
}

QString webChannelLibrary()
{
    // Shipped inside Qt WebChannel's own resources.
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The library and the handler objects live inside one function scope: the page sees
// window.webkit.messageHandlers and nothing else. A message posted before the channel is up
// waits for it, so a page may post from its first script.
QString messageHandlerScript(const std::vector<std::string>& names)
{
    QJsonArray nameList;
    for (const auto& name : names)
        nameList.append(QString::fromStdString(name));
    const QString namesText = QString::fromUtf8(QJsonDocument(nameList).toJson(QJsonDocument::Compact));
    return QStringLiteral(R"JS((function () {
'use strict';
%1
var names = %2;
var bridge = null;
var waiting = [];
var handlers = {};
names.forEach(function (name) {
    handlers[name] = Object.freeze({
        postMessage: function (body) {
            var message = [name, body === undefined ? null : body];
            if (bridge)
                bridge.postMessage(message[0], message[1]);
            else
                waiting.push(message);
        }
    });
});
window.webkit = Object.freeze({ messageHandlers: Object.freeze(handlers) });
new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.%3;
    waiting.forEach(function (message) { bridge.postMessage(message[0], message[1]); });
    waiting = [];
});
})();
)JS")
        .arg(webChannelLibrary(), namesText, QString::fromLatin1(BridgeObjectName));
}

} // namespace

struct WKWebView::Engine {
    QPointer<QWebEngineView> view; // a child widget: deleted with the web view, or at quit
    QWebChannel* channel = nullptr;
    MessageBridge* bridge = nullptr;
};

WKWebView::WKWebView(CGRect frame, std::shared_ptr<WKWebViewConfiguration> configuration)
    : NSView(frame), m_engine(std::make_unique<Engine>()),
      m_configuration(configuration ? std::move(configuration) : std::make_shared<WKWebViewConfiguration>())
{
    quietEngineStart();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_engine->view = new QWebEngineView(this);
    layout->addWidget(m_engine->view);

    m_engine->bridge = new MessageBridge(m_configuration->userContentController);
    m_engine->bridge->setParent(m_engine->view);
    m_engine->channel = new QWebChannel(m_engine->view);
    m_engine->channel->registerObject(QString::fromLatin1(BridgeObjectName), m_engine->bridge);
    m_engine->view->page()->setWebChannel(m_engine->channel, QWebEngineScript::MainWorld);
    installMessageHandlerScript();

    if (QCoreApplication* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, this, [this] { releasePage(); });
    QObject::connect(m_engine->view, &QWebEngineView::loadStarted, this, [this] { m_loading = true; });
    QObject::connect(m_engine->view, &QWebEngineView::loadFinished, this, [this](bool ok) {
        m_loading = false;
        if (onLoadFinished)
            onLoadFinished(ok);
    });
}

WKWebView::~WKWebView()
{
    releasePage();
}

void WKWebView::releasePage()
{
    // The page must go before the engine's profile, which the engine releases when the
    // application object goes: a view that is still around then (the welcome window is kept for
    // the whole run) gives its page up when the application is about to quit.
    if (!m_engine->view)
        return;
    delete m_engine->view.data();
    m_engine->channel = nullptr;
    m_engine->bridge = nullptr;
    m_loading = false;
}

QWebEngineView* WKWebView::engineView() const
{
    return m_engine->view;
}

void WKWebView::installMessageHandlerScript()
{
    if (!m_engine->view)
        return;
    QWebEngineScriptCollection& scripts = m_engine->view->page()->scripts();
    for (const QWebEngineScript& old : scripts.find(QString::fromLatin1(MessageHandlerScriptName)))
        scripts.remove(old);
    const auto& controller = m_configuration->userContentController;
    m_scriptRevision = controller->revision();
    const auto names = controller->messageHandlerNames();
    if (names.empty())
        return;
    QWebEngineScript script;
    script.setName(QString::fromLatin1(MessageHandlerScriptName));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(messageHandlerScript(names));
    scripts.insert(script);
}

void WKWebView::loadHTMLString(const std::string& html, const std::optional<NSURL>& baseURL)
{
    if (!m_engine->view)
        return;
    if (m_scriptRevision != m_configuration->userContentController->revision())
        installMessageHandlerScript();
    QUrl base;
    if (baseURL) {
        base = QUrl(QString::fromStdString(baseURL->absoluteString()));
        // A folder's references resolve inside it only when its URL ends with a slash.
        if (baseURL->hasDirectoryPath() && !base.path().endsWith(QLatin1Char('/')))
            base.setPath(base.path() + QLatin1Char('/'));
    }
    m_loading = true;
    m_engine->view->setHtml(QString::fromStdString(html), base);
}

void WKWebView::evaluateJavaScript(const std::string& script, std::function<void(const QVariant&)> completion)
{
    if (!m_engine->view) {
        if (completion)
            completion(QVariant());
        return;
    }
    QPointer<WKWebView> self(this);
    m_engine->view->page()->runJavaScript(QString::fromStdString(script),
                                          [self, completion = std::move(completion)](const QVariant& result) {
                                              if (self && completion)
                                                  completion(result);
                                          });
}

#include "WKWebView.moc"
