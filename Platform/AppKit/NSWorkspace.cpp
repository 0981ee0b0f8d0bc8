#include "Platform/AppKit/NSWorkspace.h"

#include "Platform/AppKit/NSURL+Qt.h"
#include "Platform/Dispatch/DispatchQueue.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

namespace {

NSWorkspace::Opener& opener()
{
    static NSWorkspace::Opener instance;
    return instance;
}

std::string& fileManagerService()
{
    static std::string service = "org.freedesktop.FileManager1";
    return service;
}

bool open(const NSURL& url)
{
    if (url.isEmpty())
        return false;
    if (opener())
        return opener()(url.absoluteString());
    return QDesktopServices::openUrl(NSURLQt::qUrl(url));
}

std::string percentEncoded(const std::string& text, const QByteArray& keep = {})
{
    return QUrl::toPercentEncoding(QString::fromStdString(text), keep).toStdString();
}

// One window is enough: the folder of the first file.
void openFolders(const std::vector<NSURL>& urls)
{
    if (!urls.empty())
        open(urls.front().URLByDeletingLastPathComponent());
}

} // namespace

NSWorkspace& NSWorkspace::sharedWorkspace()
{
    static NSWorkspace workspace;
    return workspace;
}

bool NSWorkspace::openURL(const NSURL& url)
{
    return open(url);
}

void NSWorkspace::openURL(const NSURL& url, std::function<void(bool opened)> completion)
{
    const auto tell = [completion = std::move(completion)](bool opened) {
        if (completion)
            completion(opened);
    };
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (url.isEmpty() || launcher.isEmpty() || opener() || !QCoreApplication::instance()) {
        // Told on a later turn, as the desktop's answer would be.
        const bool opened = open(url);
        dispatch_async(dispatch_get_main_queue(), [tell, opened] { tell(opened); });
        return;
    }
    // Its ending tells whether it found a program: it ends at once with a failure when none takes
    // the type, and otherwise once the program has started (or, on a bare desktop, once the
    // program it started has ended). The location goes as its encoded text: an argument is
    // taken as text, which would lose a byte of a name that is not UTF-8.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(launcher);
    process->setArguments({QString::fromLatin1(NSURLQt::qUrl(url).toEncoded())});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, tell](int code, QProcess::ExitStatus status) {
        tell(status == QProcess::NormalExit && code == 0);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, tell](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        tell(false);
        process->deleteLater();
    });
    process->start();
}

void NSWorkspace::activateFileViewerSelectingURLs(const std::vector<NSURL>& urls)
{
    std::vector<NSURL> files;
    QStringList uris;
    for (const NSURL& url : urls)
        if (url.isFileURL()) {
            files.push_back(url);
            uris << QString::fromLatin1(NSURLQt::qUrl(url).toEncoded());
        }
    if (files.empty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolders(files);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromStdString(fileManagerService()), "/org/freedesktop/FileManager1",
                                       "org.freedesktop.FileManager1", "ShowItems");
    call << uris << QString();
    // Asynchronous: a file manager that is slow to start never holds the interface up.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, files] {
        const QDBusPendingReply<> reply = *watcher;
        if (reply.isError())
            openFolders(files);
        watcher->deleteLater();
    });
}

NSURL NSWorkspace::mailtoURL(const std::string& address, const std::string& subject, const std::string& body)
{
    std::string text = "mailto:" + percentEncoded(address, "@");
    std::string separator = "?";
    if (!subject.empty()) {
        text += separator + "subject=" + percentEncoded(subject);
        separator = "&";
    }
    if (!body.empty())
        text += separator + "body=" + percentEncoded(body);
    return NSURL::URLWithString(text);
}

void NSWorkspace::setOpenerForTesting(Opener testOpener)
{
    opener() = std::move(testOpener);
}

void NSWorkspace::setFileManagerServiceForTesting(const std::string& service)
{
    fileManagerService() = service;
}
