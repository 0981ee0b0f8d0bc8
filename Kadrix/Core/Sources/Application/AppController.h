#pragma once

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSResponder.h"

#include <memory>
#include <string>
#include <vector>

struct NSNotification;
class NSUserNotificationCenterDelegate;

// The application's delegate. It sets the user defaults up before anything else, opens what
// the program is given at launch, decides whether the drop window shows, answers the menu
// commands of the whole program (they reach it at the end of the responder chain), and asks
// before quitting while documents or batch tasks are working. It holds no state of its own
// beyond its registrations: everything it consults belongs to the shared controllers.
// Main thread only.
class AppController : public NSResponder, public NSApplicationDelegate {
public:
    // The launch bookkeeping and default settings; runs once, before the first AppController.
    static void initialize();

    AppController();
    ~AppController() override;

    std::string className() const override { return "AppController"; }

    // At least one document is open, whether or not its window is on screen.
    virtual bool hasVisibleDocuments() const;
    // The batch window exists and is on screen; asking never makes it.
    virtual bool hasVisibleBatchWindow() const;
    // Batch tasks in state Processing, read from the shared task manager.
    virtual NSInteger processingTasksCount() const;
    // Closes the drop window while a document is open or the batch window shows; shows it
    // otherwise.
    virtual void toggleDropWindowIfNeeded();

    // The two prompts at the end of launching: the welcome window after an update (the first
    // launch is one), then the rating prompt, which decides for itself.
    virtual void showWelcomeWindowIfUpdated();
    virtual void showRatingPromptIfNeeded();

    // --- Menu actions
    virtual void openDocument(NSObject* sender);
    virtual void showBatchWindow(NSObject* sender);
    virtual void showWelcomeWindow(NSObject* sender);
    virtual void showPreferencesWindow(NSObject* sender);
    virtual void showAppStore(NSObject* sender);
    virtual void showWebsite(NSObject* sender);
    virtual void askForHelp(NSObject* sender);
    // What the desktop's own menu bar does on the platform: quit through
    // applicationShouldTerminate, and close the key window as its close button would.
    virtual void terminate(NSObject* sender);
    virtual void performClose(NSObject* sender);
    bool validateMenuItem(NSMenuItem& item) override;

    // --- Launching: files given on the command line or handed over by a second launch
    // The files the program was started with; opened while launching finishes.
    void setLaunchFiles(std::vector<std::string> paths) { m_launchFiles = std::move(paths); }

    // --- NSApplicationDelegate
    void applicationWillFinishLaunching(NSApplication* application) override;
    void applicationDidFinishLaunching(NSApplication* application) override;
    // No untitled documents: the drop window takes their place.
    virtual bool applicationShouldOpenUntitledFile(NSApplication* application);
    virtual bool applicationOpenUntitledFile(NSApplication* application);
    void applicationOpenFiles(NSApplication* application, const std::vector<std::string>& paths) override;
    NSApplicationTerminateReply applicationShouldTerminate(NSApplication* application) override;
    void applicationWillTerminate(NSApplication* application) override;

    // What the user-notification centre asks: always shown, also while the program is in front.
    bool userNotificationCenterShouldPresentNotification() const { return true; }

    // The user has chosen to quit (applicationWillTerminate has run).
    bool isTerminating() const { return m_terminating; }

    // After the event loop has ended: hides every window and lets the documents' exports and
    // the cancelled batch tasks finish (at most `timeout` seconds), so that no temporary file
    // is left beside the user's files. False when the time ran out first.
    bool finishWorkBeforeExit(double timeout);

    // Files handed over by a second launch of the program: opened like files given at launch,
    // and the program comes to the front (the drop window when nothing opens).
    void openFilesFromAnotherLaunch(const std::vector<std::string>& paths);

private:
    // A window closed: once the turn ends, with nothing left on screen, the drop window comes
    // back (or, when the user closed the drop window itself, the program quits).
    void windowWillClose(const NSNotification& notification);
    void showDropWindowIfNothingIsVisible(bool dropWindowClosedByUser);
    void openLaunchDocuments(NSApplication* application);
    void documentDidLoad(const NSNotification& notification);

    std::vector<std::string> m_launchFiles;
    bool m_terminating = false;
    std::shared_ptr<NSUserNotificationCenterDelegate> m_notificationDelegate;
    std::shared_ptr<char> m_life = std::make_shared<char>();
};
