// Shows the scroller window on the display Qt finds (Xvfb under xvfb-run) and writes its
// picture to the PNG named on the command line:
//   xvfb-run -a -s "-screen 0 1280x800x24" build/test/tests/Components/scroller_window out.png
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSWindow.h"
#include "tests/Components/ScrollerWindow.h"
#include "tests/Support/WindowScreenshot.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s out.png\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    ScrollerWindow scrollers = ScrollerWindow::make();
    scrollers.window->makeKeyAndOrderFront();
    // Caught while the overlay scrollers still show after the scroll.
    scrollers.overlay->flashScrollers();
    if (!OrbelTest::saveWindowScreenshot(*scrollers.window, argv[1])) {
        std::fprintf(stderr, "no picture of the window\n");
        return 1;
    }
    return 0;
}
