// Shows the batch window with a batch running and writes its picture to the PNG named on the
// command line:
//   xvfb-run -a -s "-screen 0 1280x800x24" build/test/tests/BatchWindow/batch_window_showcase out.png
// Six small movies of different pictures are made with ffmpeg in a private folder, loaded as a
// dropped folder, and all of them launched; the picture is taken while the tasks run, with the
// third movie selected in the preview; the second picture has two movies selected.
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Proxy.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "OrbelMovieKit/Core/Sources/Task/TasksManager.h"
#include "Platform/AppKit/NSMatrix.h"
#include "Platform/AppKit/NSPopUpButton.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/Dispatch/DispatchQt.h"
#include "tests/BatchWindow/BatchWindowTestSupport.h"
#include "tests/Support/FileTestSupport.h"
#include "tests/Support/Fixtures.h"
#include "tests/Support/Process.h"
#include "tests/Support/TestEnvironment.h"
#include "tests/Support/WindowScreenshot.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s picture.png [several-selected.png]\n", argv[0]);
        return 2;
    }
    const fs::path picture = fs::absolute(argv[1]);
    OrbelTest::isolateEnvironment();
    // Private settings, but the real display when there is one.
    if (std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication application(argc, argv);
    dispatchInstallQtMainQueueIntegration();

    const fs::path movies = OrbelTest::freshFolder("Movies");
    const char* const sources[] = {"testsrc2", "smptebars", "mandelbrot", "rgbtestsrc", "testsrc", "yuvtestsrc"};
    const char* const names[] = {"Harbour at dawn.mp4", "Colour bars.mov", "Fractal zoom.mp4",
                                 "Primaries.m4v",       "Counter.mp4",     "Gradients.mov"};
    for (int i = 0; i < 6; ++i) {
        const auto result = OrbelTest::runProcess({OrbelTest::ffmpegExecutable().string(), "-v", "error", "-y", "-f",
                                                   "lavfi", "-i", std::string(sources[i]) + "=size=640x360:rate=25",
                                                   "-t", std::to_string(8 + 3 * i), "-c:v", "libx264", "-preset",
                                                   "ultrafast", "-pix_fmt", "yuv420p", (movies / names[i]).string()});
        if (!result.succeeded()) {
            std::fprintf(stderr, "ffmpeg failed: %s\n", result.standardError.c_str());
            return 1;
        }
    }
    OrbelTest::writeFile(movies / "Notes.txt", "not a movie");

    Defaults[TasksManagerConcurrentTasksCountKey] = 3;
    const auto controller = BatchTest::makeController();
    controller->showWindow();
    BatchTest::loadAndWait(*controller, {movies});
    controller->grabsRadioButton()->selectCellAtRow(1, 0);
    controller->framesField()->setIntegerValue(150);
    controller->formatPopUp()->selectItemAtIndex(1);
    const fs::path exports = fs::path(std::getenv("HOME")) / "Pictures" / "Extracted";
    fs::create_directories(exports);
    controller->setExportFolderURL(NSURL::fileURLWithPath(exports.string()));
    controller->moviesTableView()->clickHeaderOfColumn(0);
    controller->moviesTableView()->selectAll();
    controller->launchGrabTasks(nullptr);
    BatchTest::waitFor([] { return false; }, 2.0);
    controller->moviesTableView()->selectRowIndexes(NSIndexSet(2), false);
    controller->tasksTableView()->selectRowIndexes(NSIndexSet(1), false);
    controller->stopSelectedTasks(nullptr);
    BatchTest::waitFor([] { return false; }, 1.0);

    bool saved = OrbelTest::saveWindowScreenshot(*controller->window(), picture);
    if (argc == 3) {
        // The information text over the empty preview.
        controller->moviesTableView()->selectRowIndexes(NSIndexSet(NSMakeRange(0, 2)), false);
        saved = saved && OrbelTest::saveWindowScreenshot(*controller->window(), fs::absolute(argv[2]));
    }
    TasksManager::sharedManager()->cancelAllTasks();
    BatchTest::waitFor([] { return TasksManager::sharedManager()->tasksAreComplete(); }, 10);
    if (!saved) {
        std::fprintf(stderr, "no picture of the window\n");
        return 1;
    }
    return 0;
}
