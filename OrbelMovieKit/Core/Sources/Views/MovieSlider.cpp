/*
 * Couples a tracking slider to a movie's player in both directions. A time announced by the player
 * becomes a fraction of the duration and moves the knob; the slider's action turns its value back
 * into a time and seeks there. The slider's tracking state decides which side leads, since
 * announcements are dropped unless it reads DidStop. The registration as observer moves with the
 * movie in setMovie.
 */
#include "OrbelMovieKit/Core/Sources/Views/MovieSlider.h"

#include "OrbelAppKit/Core/Sources/Components/TrackingSlider/TrackingSlider.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSControl+Extension.h"
#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"

#include <cmath>

MovieSlider::MovieSlider(QWidget* parent) : NSView(parent)
{
    registerAction("slideCurrentTime:", &MovieSlider::slideCurrentTime);
}

MovieSlider::MovieSlider(CGRect frame) : NSView(frame)
{
    registerAction("slideCurrentTime:", &MovieSlider::slideCurrentTime);
    movieSliderSetup();
}

MovieSlider::~MovieSlider()
{
    if (m_movie)
        setMovie(nullptr);
}

void MovieSlider::awakeFromNib()
{
    NSView::awakeFromNib();
    movieSliderSetup();
}

void MovieSlider::movieSliderSetup()
{
    // Runs once, whichever comes first: the frame constructor, awakeFromNib, or a movie set before
    // awakeFromNib.
    if (m_trackingSlider)
        return;
    m_trackingSlider = new TrackingSlider(bounds());
    m_trackingSlider->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
    m_trackingSlider->setMinValue(0.0);
    m_trackingSlider->setMaxValue(1.0);
    setTarget(*m_trackingSlider, static_cast<NSResponder*>(this), "slideCurrentTime:");
    addSubview(m_trackingSlider);
}

void MovieSlider::setMovie(MovieRef movie)
{
    if (movie == m_movie)
        return;
    if (m_movie)
        m_movie->player()->removeObserver(this, MoviePlayerOptions::Time);
    m_movie = std::move(movie);
    // The knob takes the new movie's progress, or is disabled at 0 without one, before this starts
    // observing.
    updateTrackingSlider();
    if (m_movie)
        m_movie->player()->addObserver(this, MoviePlayerOptions::Time);
}

void MovieSlider::updateTrackingSlider()
{
    if (!m_trackingSlider)
        movieSliderSetup();
    if (m_movie)
        enableWithDouble(*m_trackingSlider, m_movie->player()->currentProgress());
    else
        disableWithDouble(*m_trackingSlider, 0.0);
}

void MovieSlider::moviePlayerTimeDidChange(MoviePlayer&, const CMTime& time)
{
    if (!m_movie || !m_trackingSlider || m_trackingSlider->trackingState() != TrackingSlider::TrackingState::DidStop)
        return;
    // At 30 s of a 120 s movie the knob stands at 0.25.
    const double progress = time / m_movie->duration();
    // A movie without a duration has no place on the slider: the knob stays at the start.
    m_trackingSlider->setDoubleValue(std::isfinite(progress) ? progress : 0.0);
}

void MovieSlider::slideCurrentTime(NSObject*)
{
    if (!m_movie || !m_trackingSlider)
        return;
    const auto player = m_movie->player();
    // The inverse of the announcement's fraction: 0.25 on a 120 s movie seeks to 30 s.
    const auto seek = [&] { player->seekToAccurateTime(m_trackingSlider->doubleValue() * player->duration()); };
    switch (m_trackingSlider->trackingState()) {
    case TrackingSlider::TrackingState::WillStart:
        player->temporaryPause();
        seek();
        break;
    case TrackingSlider::TrackingState::Continue: seek(); break;
    // The release itself does not seek; the last press or move did.
    case TrackingSlider::TrackingState::DidStop: player->temporaryPlay(); break;
    }
}
