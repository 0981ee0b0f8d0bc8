#pragma once

#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayerObserver.h"
#include "Platform/AppKit/NSView.h"

class TrackingSlider;

// The time slider of a movie: one tracking slider from 0 to 1 whose value is the current time
// as a fraction of the duration. It follows playback except while the user drags it; a drag
// pauses the movie for its length, seeks exactly at the press and at each move, and resumes
// playback at the release when the movie was playing. A press on the track jumps there.
//
// Interface files make it by class name (a promoted widget): the document's player area and
// the batch window. Main thread only.
class MovieSlider : public NSView, public MoviePlayerObserver {
public:
    // From an interface file: awakeFromNib runs the set-up.
    explicit MovieSlider(QWidget* parent = nullptr);
    // From code: the set-up runs at once.
    explicit MovieSlider(CGRect frame);
    ~MovieSlider() override;

    std::string className() const override { return "MovieSlider"; }

    MovieRef movie() const { return m_movie; }
    // The same movie again, or none after none, changes nothing.
    void setMovie(MovieRef movie);

    void awakeFromNib() override;
    void moviePlayerTimeDidChange(MoviePlayer& player, const CMTime& time) override;

    // The slider's action ("slideCurrentTime:"), sent continuously by the tracking slider.
    void slideCurrentTime(NSObject* sender);

    // The slider inside; null before the set-up has run.
    TrackingSlider* trackingSlider() const { return m_trackingSlider; }

private:
    void movieSliderSetup();
    void updateTrackingSlider();

    MovieRef m_movie;
    TrackingSlider* m_trackingSlider = nullptr; // a subview: the view owns it
};
