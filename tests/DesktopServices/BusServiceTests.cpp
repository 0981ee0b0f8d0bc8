/*
 * Checks how revealing files, opening locations and posting notifications behave with a service on
 * the session bus, with the service missing, and with no usable bus. Fake QObjects on a private
 * bus record what they are called with, and a lambda records URLs in place of launching a program.
 * Where an answer comes over the bus, the test runs the main queue until a counter or list
 * changes, then compares. The opener and the service names are set through static functions, so
 * tests that change them put them back.
 */
#include "Platform/AppKit/NSUserNotificationCenter.h"
#include "Platform/AppKit/NSWorkspace.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "tests/Support/PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <cstdlib>

// Stand-ins for the desktop's services, registered on the private bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Holds the list of the latest call; a second call would overwrite it, which calls reveals.
    QStringList shown;
    int calls = 0;
public slots:
    // Qt derives the D-Bus signature from the argument types, here a string list and a string, so
    // a changed type would stop the caller's message from matching this slot.
    void ShowItems(const QStringList& uris, const QString&)
    {
        ++calls;
        shown = uris;
    }
};

class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QString summary, body;
    QVariantMap hints;
    int calls = 0;
public slots:
    // The eight parameters follow the desktop notification interface, signature susssasa{sv}i.
    // Summary, body and hints are kept for comparison, the others are ignored.
    uint Notify(const QString&, uint, const QString&, const QString& s, const QString& b, const QStringList&,
                const QVariantMap& h, int)
    {
        ++calls;
        summary = s;
        body = b;
        hints = h;
        // The protocol wants an id greater than zero from the server; no test depends on this
        // particular value.
        return 7;
    }
};

namespace {

// A session bus of the test's own: a dbus-daemon whose address becomes the session bus of this
// process (each test runs in a process of its own, before the bus is first used).
class PrivateBus : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp makes gtest skip the test body, so no test goes on to the session
    // bus of the person running it.
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.start()) << "dbus-daemon (Debian's dbus package) is needed";
        // The lambda writes to a member of this fixture, so it may not stay installed after the
        // fixture is gone; TearDown takes it out. Returning true tells the workspace that the URL
        // was opened.
        NSWorkspace::setOpenerForTesting([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override
    {
        NSWorkspace::setOpenerForTesting(nullptr);
        m_bus.stop();
    }

    // Registers an object as a bus service on a connection of its own, as another program would.
    void provide(const QString& service, const QString& path, QObject* object)
    {
        // A failed ASSERT leaves just this helper: the test is marked as failed but its body
        // carries on.
        ASSERT_TRUE(m_bus.provide(service, path, object));
    }

    // Runs main-queue blocks on the calling thread until the condition holds. False means that 10
    // seconds passed without it.
    static bool waitFor(const std::function<bool()>& condition) { return dispatch_main_queue_run_until(condition, 10); }

    // The URLs given to the opener, in order. gtest builds a new fixture for each test, so the
    // list starts empty.
    std::vector<std::string> opened;

private:
    OrbelTest::PrivateSessionBus m_bus;
};

using FileViewer = PrivateBus;
using UserNotifications = PrivateBus;

} // namespace

// Of three URLs the two file URLs reach the service, in their order and in one call, and the https
// one is left out. The space in "a b.png" arrives as %20. An empty opened list shows that the
// folder fallback did not run as well.
TEST_F(FileViewer, ShowsTheFilesThroughTheDesktopsFileManager)
{
    FakeFileManager fake;
    provide("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", &fake);
    NSWorkspace::sharedWorkspace().activateFileViewerSelectingURLs({NSURL::fileURLWithPath("/tmp/grabs/a b.png"),
                                                                    NSURL::URLWithString("https://example.org/"),
                                                                    NSURL::fileURLWithPath("/tmp/grabs/c.png")});
    ASSERT_TRUE(waitFor([&] { return fake.calls == 1; }));
    EXPECT_EQ(fake.shown, (QStringList{"file:///tmp/grabs/a%20b.png", "file:///tmp/grabs/c.png"}));
    EXPECT_TRUE(opened.empty());
}

TEST_F(FileViewer, WithoutAFileManagerTheFolderOpens)
{
    NSWorkspace::setFileManagerServiceForTesting("org.example.NoSuchFileManager");
    NSWorkspace::sharedWorkspace().activateFileViewerSelectingURLs({NSURL::fileURLWithPath("/tmp/grabs/a.png")});
    ASSERT_TRUE(waitFor([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, std::vector<std::string>{"file:///tmp/grabs/"});
    // The override is static and would otherwise reach later tests of the same process.
    NSWorkspace::setFileManagerServiceForTesting("org.freedesktop.FileManager1");
}

TEST(Workspace, MailAndOtherLocationsOpenWithoutAShell)
{
    std::vector<std::string> opened;
    NSWorkspace::setOpenerForTesting([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // The subject and body hold characters with a meaning in a URL or a shell. A bare & would
    // start another field of the query, so it becomes %26; the newline becomes %0A and the
    // backtick %60, while - and ~ stay as they are.
    const NSURL mail = NSWorkspace::mailtoURL("support@example.org", "Kadrix 1.0 & me", "Hello;\n`rm -rf ~`");
    EXPECT_EQ(mail.absoluteString(),
              "mailto:support@example.org?subject=Kadrix%201.0%20%26%20me&body=Hello%3B%0A%60rm%20-rf%20~%60");
    EXPECT_TRUE(NSWorkspace::sharedWorkspace().openURL(mail));
    // An empty URL is refused before the opener is reached, which is why opened holds the mail
    // address alone below.
    EXPECT_FALSE(NSWorkspace::sharedWorkspace().openURL(NSURL()));
    EXPECT_EQ(opened, std::vector<std::string>{mail.absoluteString()});
    // The installed lambda refers to the local vector, so it has to go before the test returns.
    NSWorkspace::setOpenerForTesting(nullptr);
}

TEST_F(UserNotifications, AreHandedToTheDesktopAndTheDelegateHearsOfThem)
{
    FakeNotifications fake;
    provide("org.freedesktop.Notifications", "/org/freedesktop/Notifications", &fake);
    struct Delegate : NSUserNotificationCenterDelegate {
        int delivered = 0;
        void userNotificationCenterDidDeliverNotification(NSUserNotificationCenter&, const NSUserNotification&) override
        {
            ++delivered;
        }
    };
    // The test keeps its own shared pointer, so the delegate is alive during the wait whether or
    // not the center holds on to it.
    const auto delegate = std::make_shared<Delegate>();
    NSUserNotificationCenter& center = NSUserNotificationCenter::defaultUserNotificationCenter();
    center.setDelegate(delegate);
    auto notification = std::make_shared<NSUserNotification>();
    notification->title = "Batch finished";
    notification->informativeText = "12 movies, 240 images";
    notification->soundName = NSUserNotificationDefaultSoundName;
    center.deliverNotification(notification);
    // The delegate's count is the signal to wait for: once it is 1, the notification is marked as
    // presented and appears in the delivered list.
    ASSERT_TRUE(waitFor([&] { return delegate->delivered == 1; }));
    EXPECT_EQ(fake.summary, "Batch finished");
    EXPECT_EQ(fake.body, "12 movies, 240 images");
    // The sound travels as a hint of the Notify call; the key is checked, not its value.
    EXPECT_TRUE(fake.hints.contains("sound-name"));
    EXPECT_TRUE(notification->isPresented());
    EXPECT_EQ(center.deliveredNotifications().size(), 1u);
}

TEST_F(UserNotifications, WithoutAServiceNothingFails)
{
    NSUserNotificationCenter::setServiceForTesting("org.example.NoNotifications");
    NSUserNotificationCenter& center = NSUserNotificationCenter::defaultUserNotificationCenter();
    auto first = std::make_shared<NSUserNotification>();
    first->title = "one";
    auto second = std::make_shared<NSUserNotification>();
    second->title = "two";
    center.deliverNotification(first);
    center.deliverNotification(second);
    // The refusals come back; nothing is delivered and the program goes on.
    dispatch_main_queue_run_until([] { return false; }, 1.0);
    // Handing a notification over does not mark it as presented. That takes a service that accepts
    // it, so both the flag and the delivered list stay as they were.
    EXPECT_FALSE(first->isPresented());
    EXPECT_TRUE(center.deliveredNotifications().empty());
    NSUserNotificationCenter::setServiceForTesting("org.freedesktop.Notifications");
}

TEST(UserNotificationsWithoutABus, AreDroppedQuietly)
{
    // Must come before the process first uses the session bus, since Qt keeps the connection it
    // has made and would not look at a later address.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    auto notification = std::make_shared<NSUserNotification>();
    notification->title = "nobody listens";
    NSUserNotificationCenter::defaultUserNotificationCenter().deliverNotification(notification);
    // Nothing is waited for in this test: without a bus, the drop here and the folder fallback
    // below are settled by the time the calls return.
    EXPECT_FALSE(notification->isPresented());
    std::vector<std::string> opened;
    NSWorkspace::setOpenerForTesting([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    NSWorkspace::sharedWorkspace().activateFileViewerSelectingURLs({NSURL::fileURLWithPath("/tmp/x/y.png")});
    EXPECT_EQ(opened, std::vector<std::string>{"file:///tmp/x/"});
    NSWorkspace::setOpenerForTesting(nullptr);
}

#include "BusServiceTests.moc"
