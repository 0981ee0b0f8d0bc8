#pragma once

#include "OrbelAppKit/Core/Sources/Components/PopoverController/PopoverController.h"
#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"

#include <memory>

class NSButton;

// The small panel that turns the movie's picture a quarter to the left or right and mirrors it
// horizontally or vertically. Each press edits the movie's image edition in place (the movie
// then posts its edition notification, on which the picture turns). It keeps no edition of its
// own and shows no state.
//
// One shared instance serves every window; it works on the movie of the window that showed it
// last (held weakly, kept after closing). Its view comes from the form "EditionPopoverView".
// Actions: "rotateLeft:", "rotateRight:", "flipHorizontally:", "flipVertically:".
class EditionPopoverController : public PopoverController {
public:
    static EditionPopoverController* sharedController();
    EditionPopoverController();

    std::string className() const override { return "EditionPopoverController"; }

    MovieRef movie() const { return m_movie.lock(); }
    void setMovie(const MovieRef& movie) { m_movie = movie; }

    void rotateLeft(NSObject* sender);
    void rotateRight(NSObject* sender);
    void flipHorizontally(NSObject* sender);
    void flipVertically(NSObject* sender);

    void loadView() override;

private:
    void edit(void (MovieEdition::*change)());

    std::weak_ptr<Movie> m_movie;
};
