// Shows the grid window on the display Qt finds (Xvfb under xvfb-run), with a selection, a
// hovered cell and the title part-way through its scroll, and writes its picture to the PNG
// named on the command line:
//   xvfb-run -a -s "-screen 0 1280x800x24" build/test/tests/Grid/grid_window out.png
#include "OrbelAppKit/Core/Sources/Grid/GridView.h"
#include "OrbelAppKit/Core/Sources/Grid/ScrollingTextField.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "Platform/Dispatch/DispatchQt.h"
#include "Platform/QuartzCore/CAAnimationClock.h"
#include "tests/Grid/GridWindow.h"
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
    dispatchInstallQtMainQueueIntegration();
    CAAnimationClock::useManualTime();
    GridWindow shown = GridWindow::make();
    shown.window->makeKeyAndOrderFront();
    dispatch_main_queue_run_until([] { return false; }, 0.2);
    CAAnimationClock::advance(1);
    shown.grid->setSelection(NSIndexSet(NSMakeRange(5, 3)));
    // The pointer over the second cell of the first row.
    const CGRect hovered = *shown.grid->frameForCellInGridAtIndex(1);
    const CGPoint inWindow =
        shown.grid->convertPointToView(CGPointMake(CGRectGetMidX(hovered), CGRectGetMidY(hovered)), nullptr);
    shown.grid->mouseMoved(
        *NSEvent::mouseEventWithType(NSEventType::MouseMoved, inWindow, {}, 0, shown.window->windowNumber(), 0));
    // Mid-loop: 2 s of rest, then 6 s of the run.
    for (int step = 0; step < 160; ++step)
        CAAnimationClock::advance(0.05);
    if (!OrbelTest::saveWindowScreenshot(*shown.window, argv[1])) {
        std::fprintf(stderr, "no picture of the window\n");
        return 1;
    }
    return 0;
}
