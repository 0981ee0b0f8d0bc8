// Shows the shared welcome window, waits for its page, then quits through the event loop as the
// program does; what it prints is what a user's console gets from the welcome window. Run by
// the welcome tests (WelcomeConsoleTests.cpp), not by hand.
#include "OrbelAppKit/Core/Sources/Components/Welcome/WelcomeWindowController.h"
#include "tests/Welcome/WelcomeTestSupport.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    WelcomeWindowController::showSharedWindow(nullptr);
    if (!OrbelTest::waitForLoad(*WelcomeWindowController::sharedController().webView()))
        return 3;
    QTimer::singleShot(0, &application, &QCoreApplication::quit);
    return application.exec();
}
