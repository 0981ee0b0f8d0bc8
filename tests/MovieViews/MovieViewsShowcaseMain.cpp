// Opens a movie in a window with the complete player area on the display Qt finds (Xvfb under
// xvfb-run), plays it for a moment and writes the window's picture to a PNG:
//   xvfb-run -a -s "-screen 0 1280x800x24" build/test/tests/MovieViews/movie_views_showcase movie.mp4
//       out.png [right|left|down|mirror] [seconds]
#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "Platform/Dispatch/DispatchQt.h"
#include "tests/MovieViews/PlayerAreaWindow.h"
#include "tests/Support/WindowScreenshot.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s movie picture.png [right|left|down|mirror] [seconds]\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    dispatchInstallQtMainQueueIntegration();
    PlayerAreaWindow area;
    const MovieRef movie = Movie::movieWithFileURL(NSURL::fileURLWithPath(argv[1]));
    const std::string edition = argc > 3 ? argv[3] : "";
    movie->changeImageEdition([&](MovieEdition& e) {
        if (edition == "right")
            e.rotateRightInPlace();
        else if (edition == "left")
            e.rotateLeftInPlace();
        else if (edition == "down")
            e = MovieEdition(Orientation::Down, false, false);
        else if (edition == "mirror")
            e.flipHorizontallyInPlace();
    });
    area.window->setTitle(movie->title());
    area.window->makeKeyAndOrderFront();
    area.controller.setMovie(movie);
    const auto player = movie->player();
    player->setClipEnd(player->duration() * 0.8);
    player->setClipStart(player->duration() * 0.15);
    player->setUserVolume(0.4f);
    player->play();
    const double seconds = argc > 4 ? std::atof(argv[4]) : 1.5;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < qint64(seconds * 1000))
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!OrbelTest::saveWindowScreenshot(*area.window, argv[2])) {
        std::fprintf(stderr, "no picture of the window\n");
        return 1;
    }
    player->pause();
    return 0;
}
