/*
 * Sends each notification as an asynchronous D-Bus call and finishes the work when the reply
 * arrives. Only a successful reply marks the notification as presented, adds it to the delivered
 * list and tells the delegate. A missing bus or an error reply ends in reportUnavailable, which
 * prints the first reason only.
 */
#include "Platform/AppKit/NSUserNotificationCenter.h"

#include "Platform/Foundation/Console.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace {

std::string& service()
{
    static std::string name = "org.freedesktop.Notifications";
    return name;
}

// Said once per run: a desktop without notifications is not a fault of the program.
void reportUnavailable(const QString& why)
{
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    consolePrintLine("User notifications are not shown: " + why.toStdString());
}

} // namespace

NSUserNotificationCenter& NSUserNotificationCenter::defaultUserNotificationCenter()
{
    static NSUserNotificationCenter center;
    return center;
}

void NSUserNotificationCenter::deliverNotification(const std::shared_ptr<NSUserNotification>& notification)
{
    if (!notification)
        return;
    if (const auto d = delegate())
        d->userNotificationCenterShouldPresentNotification(*this, *notification);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        reportUnavailable("no session bus");
        return;
    }
    QString body = QString::fromStdString(notification->informativeText);
    // The subtitle becomes the first line of the body: "A" with text "B" gives "A\nB", and "A"
    // with no text gives "A" without a trailing line break.
    if (!notification->subtitle.empty())
        body = QString::fromStdString(notification->subtitle) + (body.isEmpty() ? QString() : "\n" + body);
    QVariantMap hints;
    if (!notification->soundName.empty())
        hints.insert("sound-name",
                     notification->soundName == NSUserNotificationDefaultSoundName
                         ? QStringLiteral("message-new-instant")
                         : QString::fromStdString(notification->soundName));
    else
        hints.insert("suppress-sound", true);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromStdString(service()), "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "Notify");
    const QString appName = QCoreApplication::applicationName();
    // Order and integer widths must match the Notify signature. The 0 replaces no earlier
    // notification, and -1 leaves the display time to the service.
    call << appName << quint32(0) << QString() << QString::fromStdString(notification->title) << body << QStringList()
         << hints << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    // Capturing the shared pointer keeps the notification alive until the reply, even if the
    // caller has dropped it.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [this, watcher, notification] {
        const QDBusPendingReply<quint32> reply = *watcher;
        // Deferred, because the watcher is still emitting the signal that runs this code.
        watcher->deleteLater();
        if (reply.isError()) {
            reportUnavailable(reply.error().message());
            return;
        }
        notification->m_presented = true;
        m_delivered.push_back(notification);
        // Looked up afresh, as the delegate may have changed or gone since the call was sent.
        if (const auto d = delegate())
            d->userNotificationCenterDidDeliverNotification(*this, *notification);
    });
}

void NSUserNotificationCenter::setServiceForTesting(const std::string& name)
{
    service() = name;
}
