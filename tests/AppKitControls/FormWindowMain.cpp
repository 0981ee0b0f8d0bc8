// Shows the form window on the display Qt finds (Xvfb under xvfb-run) and writes its picture
// to the first PNG named on the command line, then shows its popover and writes the window's
// part of the screen, popover included, to the second:
//   xvfb-run -a -s "-screen 0 1280x800x24" build/test/tests/AppKitControls/appkit_form_window form.png popover.png
#include "Platform/AppKit/NSPopover.h"
#include "Platform/AppKit/NSWindow.h"
#include "tests/AppKitControls/FormWindow.h"
#include "tests/Support/WindowScreenshot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s form.png popover.png\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    FormWindow form = FormWindow::make();
    form.window->makeKeyAndOrderFront();
    if (!OrbelTest::saveWindowScreenshot(*form.window, argv[1])) {
        std::fprintf(stderr, "no picture of the window\n");
        return 1;
    }
    // The popover is a window of its own above the form: the screen's pixels of the form's
    // area show both, where the helper (which raises the form first) would hide it.
    form.showPopover();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QScreen* screen = form.window->screen();
    if (!screen || !screen->grabWindow(form.window->winId()).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "no picture of the popover\n");
        return 1;
    }
    return 0;
}
