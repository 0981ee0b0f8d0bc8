#include "Platform/AppKit/NSWorkspace.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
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

bool open(const std::string& url)
{
    if (url.empty())
        return false;
    if (opener())
        return opener()(url);
    // Encoded already: taken as it stands, so that no byte of a path is read as a character.
    return QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode));
}

std::string percentEncoded(const std::string& text, const QByteArray& keep = {})
{
    return QUrl::toPercentEncoding(QString::fromStdString(text), keep).toStdString();
}

// One window is enough: the folder of the first file.
void openFolders(const std::vector<NSURL>& urls)
{
    if (!urls.empty())
        open(urls.front().URLByDeletingLastPathComponent().absoluteString());
}

} // namespace

NSWorkspace& NSWorkspace::sharedWorkspace()
{
    static NSWorkspace workspace;
    return workspace;
}

bool NSWorkspace::openURL(const NSURL& url)
{
    return open(url.absoluteString());
}

void NSWorkspace::activateFileViewerSelectingURLs(const std::vector<NSURL>& urls)
{
    std::vector<NSURL> files;
    QStringList uris;
    for (const NSURL& url : urls)
        if (url.isFileURL()) {
            files.push_back(url);
            uris << QString::fromStdString(url.absoluteString());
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
