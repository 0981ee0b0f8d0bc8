#pragma once

#include "Platform/AppKit/NSUserNotification.h"

#include <memory>
#include <string>
#include <vector>

class NSUserNotificationCenter;

class NSUserNotificationCenterDelegate {
public:
    virtual ~NSUserNotificationCenterDelegate() = default;
    // Asked before showing a notification while the program is in front; the desktop shows
    // every notification anyway, so the answer changes nothing here.
    virtual bool userNotificationCenterShouldPresentNotification(NSUserNotificationCenter&, const NSUserNotification&)
    {
        return true;
    }
    virtual void userNotificationCenterDidDeliverNotification(NSUserNotificationCenter&, const NSUserNotification&) {}
};

// Hands notifications to the desktop's notification service (the freedesktop Notifications
// interface on the session bus). Without a service, or when it refuses, the notification is
// dropped: the program goes on, and says so once on the console. Main thread only.
class NSUserNotificationCenter {
public:
    static NSUserNotificationCenter& defaultUserNotificationCenter();

    std::shared_ptr<NSUserNotificationCenterDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<NSUserNotificationCenterDelegate>& delegate) { m_delegate = delegate; }

    // Shows the notification now. Returns at once; the delegate hears of the delivery when the
    // service has taken it.
    void deliverNotification(const std::shared_ptr<NSUserNotification>& notification);
    // Those taken by the service, oldest first.
    const std::vector<std::shared_ptr<NSUserNotification>>& deliveredNotifications() const { return m_delivered; }
    void removeAllDeliveredNotifications() { m_delivered.clear(); }

    // The bus service notifications go to (the desktop's by default).
    static void setServiceForTesting(const std::string& service);

private:
    std::weak_ptr<NSUserNotificationCenterDelegate> m_delegate;
    std::vector<std::shared_ptr<NSUserNotification>> m_delivered;
};
