// The program's entry point: one program per user session, the user defaults set up before
// anything else, the document controller made before anyone asks for it, then the
// application's event loop until the user quits.

#include "Kadrix/Core/Sources/Application/AppController.h"
#include "Kadrix/Core/Sources/Application/DocumentController.h"
#include "Kadrix/Core/Sources/Application/FirstPaintReporter.h"
#include "Kadrix/Core/Sources/Application/MainMenu.h"
#include "Kadrix/Core/Sources/Application/SingleInstance.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/Dispatch/DispatchQt.h"

#include <QApplication>
#include <QIcon>
#include <QSessionManager>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Whether Qt has a screen to open windows on; without one QApplication would abort.
bool hasDisplay()
{
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

// The files given: every argument Qt has not taken, as bytes (Linux names need not be UTF-8);
// "--" ends the options, so that a file may start with a dash.
std::vector<std::string> filesFromArguments(int argc, char** argv)
{
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-')
            continue;
        files.push_back(argument);
    }
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    if (!hasDisplay()) {
        std::cerr << "Kadrix needs a graphical display (DISPLAY or WAYLAND_DISPLAY is not set)." << std::endl;
        return 1;
    }
    QApplication::setApplicationName("Kadrix");
    QApplication::setOrganizationName("Orbel");
    QApplication::setDesktopFileName("com.orbel.Kadrix");
    QApplication application(argc, argv);
    const std::vector<std::string> files = filesFromArguments(argc, argv);

    // A program already runs for this user: it takes the files, this launch ends here.
    if (SingleInstance::handOver(files))
        return 0;

    // Launch bookkeeping and default settings come first, before any object reads them.
    AppController::initialize();
    QApplication::setWindowIcon(QIcon(":/Kadrix/com.orbel.Kadrix.svg"));
    dispatchInstallQtMainQueueIntegration();

    // The first document controller made is the shared one; both live for the whole run.
    auto* documentController = new DocumentController;
    (void)documentController;
    auto* appController = new AppController;
    NSApp()->setDelegate(appController);
    MainMenu::shared().installInEveryWindow();
    FirstPaintReporter::installIfRequested();

    SingleInstance instance;
    instance.listen(
        [appController](const std::vector<std::string>& paths) { appController->openFilesFromAnotherLaunch(paths); });
    appController->setLaunchFiles(files);

    // A desktop logout asks as a quit does; the user may keep the session open.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, [appController](QSessionManager& manager) {
        NSApp()->terminate(nullptr);
        if (!appController->isTerminating() && manager.allowsInteraction())
            manager.cancel();
    });

    NSApp()->run();
    appController->finishWorkBeforeExit(60);
    return 0;
}
