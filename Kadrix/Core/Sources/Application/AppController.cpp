#include "Kadrix/Core/Sources/Application/AppController.h"

#include "Kadrix/Core/Sources/Application/DocumentController.h"
#include "Kadrix/Core/Sources/Batch window/BatchWindowController.h"
#include "Kadrix/Core/Sources/Document/ApplicationConstants.h"
#include "Kadrix/Core/Sources/Drop window/DropWindowController.h"
#include "Kadrix/Core/Sources/Preferences/PreferencesWindowController.h"
#include "OrbelAppKit/Core/Sources/Components/ApplicationRater/ApplicationRater.h"
#include "OrbelAppKit/Core/Sources/Components/Welcome/WelcomeWindowController.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSWorkspace+Extension.h"
#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelFoundation/Core/Sources/Application/NSURL+Files.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Launch.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "OrbelMovieKit/Core/Sources/Task/TasksManager.h"
#include "Platform/AppKit/NSAlert.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSUserNotificationCenter.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Dispatch/Dispatch.h"

#include <QApplication>

namespace {

// The centre holds its delegate weakly: the controller keeps this one.
class NotificationDelegate : public NSUserNotificationCenterDelegate {
public:
    bool userNotificationCenterShouldPresentNotification(NSUserNotificationCenter&, const NSUserNotification&) override
    {
        return true;
    }
};

// A confirmation of the quit: answers whether the user chose to go on quitting.
bool confirmQuit(const std::string& keyPrefix, NSInteger count)
{
    NSAlert alert;
    alert.messageText = local(MB, keyPrefix + ".MessageText", count);
    alert.informativeText = local(MB, keyPrefix + ".InformativeText");
    alert.addButtonWithTitle(local(MB, keyPrefix + ".FirstButton"));
    alert.addButtonWithTitle(local(MB, keyPrefix + ".SecondButton"));
    return alert.runModal() != NSAlertFirstButtonReturn;
}

// The window the user works in: the key window, or, when the desktop has not told which one
// that is (a window closed by code keeps nothing), the one Qt has active. Never a hidden one.
NSWindow* windowToClose()
{
    NSWindow* key = NSApp()->keyWindow();
    if (key && key->isVisible())
        return key;
    auto* active = dynamic_cast<NSWindow*>(QApplication::activeWindow());
    return active && active->isVisible() ? active : nullptr;
}

bool anyWindowIsVisible()
{
    for (NSWindow* window : NSApp()->windows()) {
        if (window->isVisible())
            return true;
    }
    return false;
}

} // namespace

void AppController::initialize()
{
    static const bool done = [] {
        setup(Defaults);
        return true;
    }();
    (void)done;
}

AppController::AppController() : m_notificationDelegate(std::make_shared<NotificationDelegate>())
{
    initialize();
    registerAction("openDocument:", &AppController::openDocument);
    registerAction("showBatchWindow:", &AppController::showBatchWindow);
    registerAction("showWelcomeWindow:", &AppController::showWelcomeWindow);
    registerAction("showPreferencesWindow:", &AppController::showPreferencesWindow);
    registerAction("showAppStore:", &AppController::showAppStore);
    registerAction("showWebsite:", &AppController::showWebsite);
    registerAction("askForHelp:", &AppController::askForHelp);
    registerAction("terminate:", &AppController::terminate);
    registerAction("performClose:", &AppController::performClose);
}

AppController::~AppController()
{
    NC->removeObserver(this);
}

// --- The drop window

bool AppController::hasVisibleDocuments() const
{
    return DocumentController::sharedController()->documentsCount() >= 1;
}

bool AppController::hasVisibleBatchWindow() const
{
    // The flag first: asking must never make the batch window.
    if (!BatchWindowController::sharedControllerIsLoaded())
        return false;
    const auto& batch = BatchWindowController::sharedController();
    return batch->isWindowLoaded() && batch->window() && batch->window()->isVisible();
}

NSInteger AppController::processingTasksCount() const
{
    return TasksManager::sharedManager()->processingTasksCount();
}

void AppController::toggleDropWindowIfNeeded()
{
    if (hasVisibleDocuments() || hasVisibleBatchWindow())
        DropWindowController::sharedController().close();
    else
        DropWindowController::sharedController().showWindow(nullptr);
}

void AppController::windowWillClose(const NSNotification& notification)
{
    bool dropWindowClosedByUser = false;
    if (DropWindowController::sharedControllerIsLoaded()) {
        DropWindowController& drop = DropWindowController::sharedController();
        if (notification.object == drop.window())
            dropWindowClosedByUser = drop.takeClosedByUser();
    }
    // Later: a document's window closes before its next window shows, a panel may be up.
    std::weak_ptr<char> alive = m_life;
    dispatch_async(dispatch_get_main_queue(), [this, alive, dropWindowClosedByUser] {
        if (!alive.expired())
            showDropWindowIfNothingIsVisible(dropWindowClosedByUser);
    });
}

void AppController::showDropWindowIfNothingIsVisible(bool dropWindowClosedByUser)
{
    if (QApplication::activeModalWidget()) {
        // An open panel or an alert is up: decide once it has gone.
        std::weak_ptr<char> alive = m_life;
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 200 * NSEC_PER_MSEC), dispatch_get_main_queue(),
                       [this, alive, dropWindowClosedByUser] {
                           if (!alive.expired())
                               showDropWindowIfNothingIsVisible(dropWindowClosedByUser);
                       });
        return;
    }
    if (anyWindowIsVisible())
        return;
    // Without any window the program could not be reached again: closing the drop window
    // itself is the user's way out, anything else brings the drop window back.
    if (dropWindowClosedByUser)
        NSApp()->terminate(nullptr);
    if (!m_terminating && !anyWindowIsVisible())
        DropWindowController::sharedController().showWindow(nullptr);
}

void AppController::documentDidLoad(const NSNotification&)
{
    toggleDropWindowIfNeeded();
}

// --- Menu actions

void AppController::openDocument(NSObject* sender)
{
    DropWindowController::sharedController().close();
    DocumentController::sharedController()->openDocument(sender);
}

void AppController::showBatchWindow(NSObject*)
{
    DropWindowController::sharedController().close();
    BatchWindowController::sharedController()->showWindow(nullptr);
}

void AppController::showWelcomeWindow(NSObject* sender)
{
    WelcomeWindowController::showSharedWindow(sender);
}

void AppController::showPreferencesWindow(NSObject*)
{
    PreferencesWindowController::sharedController().showWindow(nullptr);
}

void AppController::showAppStore(NSObject*)
{
    openAppStorePage(NSWorkspace::sharedWorkspace());
}

void AppController::showWebsite(NSObject*)
{
    openAppWebsitePage(NSWorkspace::sharedWorkspace());
}

void AppController::askForHelp(NSObject*)
{
    contactCustomerSupport(NSWorkspace::sharedWorkspace());
}

void AppController::terminate(NSObject* sender)
{
    NSApp()->terminate(sender);
}

void AppController::performClose(NSObject* sender)
{
    if (NSWindow* window = windowToClose())
        window->performClose(sender);
}

bool AppController::validateMenuItem(NSMenuItem& item)
{
    if (item.action() == "performClose:")
        return windowToClose() != nullptr;
    return true;
}

// --- Launching

void AppController::applicationWillFinishLaunching(NSApplication* application)
{
    NSUserNotificationCenter::defaultUserNotificationCenter().setDelegate(m_notificationDelegate);
    NC->addObserver(this, &AppController::documentDidLoad, std::string(DocumentDidLoadNotification), nullptr);
    NC->addObserver(this, &AppController::windowWillClose, std::string(NSWindowWillCloseNotification), nullptr);
    openLaunchDocuments(application);
}

void AppController::openLaunchDocuments(NSApplication* application)
{
    // As the platform does between the two launch notifications: the documents of the
    // previous run come back with their windows and grabs, then the files given open, else
    // the question of an untitled document.
    DocumentController::sharedController()->reopenDocumentsForRestoration();
    if (!m_launchFiles.empty())
        applicationOpenFiles(application, std::exchange(m_launchFiles, {}));
    else if (!hasVisibleDocuments())
        applicationShouldOpenUntitledFile(application);
}

void AppController::applicationDidFinishLaunching(NSApplication*)
{
    toggleDropWindowIfNeeded();
    showWelcomeWindowIfUpdated();
    showRatingPromptIfNeeded();
}

void AppController::showWelcomeWindowIfUpdated()
{
    WelcomeWindowController::showSharedWindowIfUpdate(nullptr);
}

void AppController::showRatingPromptIfNeeded()
{
    ApplicationRater::showSharedWindowIfNeeds(nullptr);
}

bool AppController::applicationShouldOpenUntitledFile(NSApplication*)
{
    toggleDropWindowIfNeeded();
    return false;
}

bool AppController::applicationOpenUntitledFile(NSApplication*)
{
    return true;
}

void AppController::applicationOpenFiles(NSApplication*, const std::vector<std::string>& paths)
{
    DocumentController::sharedController()->openURLs(URLsFromPaths(paths));
}

void AppController::openFilesFromAnotherLaunch(const std::vector<std::string>& paths)
{
    if (!paths.empty())
        applicationOpenFiles(NSApp(), paths);
    if (anyWindowIsVisible()) {
        if (NSWindow* window = NSApp()->keyWindow() ? NSApp()->keyWindow() : NSApp()->mainWindow())
            window->makeKeyAndOrderFront(nullptr);
        else
            for (NSWindow* visible : NSApp()->windows())
                if (visible->isVisible())
                    visible->makeKeyAndOrderFront(nullptr);
    } else {
        toggleDropWindowIfNeeded();
    }
}

// --- Quitting

NSApplicationTerminateReply AppController::applicationShouldTerminate(NSApplication*)
{
    const NSInteger documents = DocumentController::sharedController()->processingDocumentsCount();
    if (documents >= 1 && !confirmQuit("AppController.DocumentsProcessingAlert", documents))
        return NSApplicationTerminateReply::Cancel;
    const NSInteger tasks = processingTasksCount();
    if (tasks != 0 && !confirmQuit("AppController.BatchTasksProcessingAlert", tasks))
        return NSApplicationTerminateReply::Cancel;
    return NSApplicationTerminateReply::Now;
}

void AppController::applicationWillTerminate(NSApplication*)
{
    m_terminating = true;
    NC->removeObserver(this);
    // The user chose to quit anyway: the batch stops here, so that no task is cut off in the
    // middle of a file (see finishWorkBeforeExit).
    TasksManager::sharedManager()->cancelAllTasks();
}

bool AppController::finishWorkBeforeExit(double timeout)
{
    // Files being written sit in temporary files beside the user's own until they are
    // complete: leaving now would strand them there. Cancelled tasks end at their next frame;
    // exports finish their files. The windows go at once, the process when the work is done.
    for (NSWindow* window : NSApp()->windows())
        window->orderOut(nullptr);
    const auto idle = [this] {
        return DocumentController::sharedController()->processingDocumentsCount() == 0 && processingTasksCount() == 0;
    };
    return idle() || dispatch_main_queue_run_until(idle, timeout);
}
