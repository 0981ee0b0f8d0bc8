// Shows the welcome window on the display Qt finds (Xvfb under xvfb-run) once its page has
// loaded, and writes its picture to the PNG named on the command line:
//   xvfb-run -a -s "-screen 0 1280x800x24" build/test/tests/Welcome/welcome_window out.png
// As root (CI containers) Chromium's sandbox cannot start; set QTWEBENGINE_DISABLE_SANDBOX=1.
#include "OrbelAppKit/Core/Sources/Components/Welcome/WelcomeWindowController.h"
#include "Platform/AppKit/NSWindow.h"
#include "tests/Support/EventLoop.h"
#include "tests/Support/WindowScreenshot.h"
#include "tests/Welcome/WelcomeTestSupport.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s out.png\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    WelcomeWindowController::showSharedWindow(nullptr);
    auto& controller = WelcomeWindowController::sharedController();
    OrbelTest::waitForLoad(*controller.webView());
    // The page paints a moment after it has loaded.
    OrbelTest::runEventLoopFor(1500);
    if (!OrbelTest::saveWindowScreenshot(*controller.window(), argv[1])) {
        std::fprintf(stderr, "no picture of the window\n");
        return 1;
    }
    return 0;
}
