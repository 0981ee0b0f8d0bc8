#pragma once

#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieViewController.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieWindow.h"

#include <memory>

// A movie window holding a complete player area, laid out as a document window's: the picture
// on top, then the time slider, the timeline with its clip handles, and the transport bar with
// the time field. For the showcase and the benchmarks (the program's own document form is the
// document's).
struct PlayerAreaWindow {
    // `pictureSize`: the size of the picture area in points.
    explicit PlayerAreaWindow(CGSize pictureSize = CGSizeMake(960, 540));
    ~PlayerAreaWindow();

    std::unique_ptr<MovieWindow> window;
    MovieViewController controller;
};
