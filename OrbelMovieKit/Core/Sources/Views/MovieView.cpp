#include "OrbelMovieKit/Core/Sources/Views/MovieView.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSEventKeyCode.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "OrbelFoundation/Core/Sources/Geometry/Angle.h"
#include "OrbelFoundation/Core/Sources/Geometry/CGRect+Geometry.h"
#include "OrbelGraphics/Colour/CGColor+Colour.h"
#include "OrbelGraphics/Drawing/CATransaction+Animation.h"
#include "OrbelGraphics/Drawing/CGAffineTransform+Drawing.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "Platform/AVFoundation/AVPlayerLayer.h"
#include "Platform/AppKit/NSWindow.h"

MovieView::MovieView(QWidget* parent) : NSView(parent) {}

MovieView::MovieView(CGRect frame) : NSView(frame)
{
    movieViewSetup();
}

MovieView::~MovieView()
{
    setMovie(nullptr);
    NC->removeObserver(this);
}

void MovieView::awakeFromNib()
{
    NSView::awakeFromNib();
    movieViewSetup();
}

void MovieView::movieViewSetup()
{
    if (m_setUp)
        return;
    m_setUp = true;
    setWantsLayer(true);
    layer()->setBackgroundColor(CGColors::black());
    // However the view is resized (autoresizing, a form's layout, code), the picture follows.
    setPostsFrameChangedNotifications(true);
    NC->addObserver(this, &MovieView::frameDidChange, std::string(NSViewFrameDidChangeNotification), this);
}

void MovieView::setMovie(MovieRef movie)
{
    if (movie == m_movie)
        return;
    if (m_movie && m_movie->playable())
        NC->removeObserver(this, std::string(MovieDidChangeEditionNotification), m_movie.get());
    m_movie = std::move(movie);
    if (m_movie && m_movie->playable())
        NC->addObserver(this, &MovieView::editionDidChange, std::string(MovieDidChangeEditionNotification),
                        m_movie.get());
    updatePlayerLayer();
}

void MovieView::updatePlayerLayer()
{
    if (m_playerLayer) {
        m_playerLayer->removeFromSuperlayer();
        m_playerLayer.reset();
    }
    if (!m_movie)
        return;
    if (!layer())
        movieViewSetup();
    m_playerLayer = AVPlayerLayer::playerLayerWithPlayer(m_movie->player()->avplayer());
    m_playerLayer->setAutoresizingMask(kCALayerWidthSizable | kCALayerHeightSizable);
    layer()->addSublayer(m_playerLayer);
    // A new layer takes its place at once, without sliding in from nowhere.
    CATransactions::disableAnimation([this] { updateLayersGeometry(); });
}

void MovieView::updateLayersGeometry()
{
    if (!m_movie || !m_playerLayer)
        return;
    const CGRect b = bounds();
    const MovieEdition edition = m_movie->imageEdition();
    const Orientation natural = m_movie->orientation();

    // The natural orientation names the file's turn in the picture's own space, whose y axis
    // points down: a phone's portrait movie (Left) needs a quarter turn clockwise, which on this
    // y-up layer is the angle 3π/2. The edition's orientations are turns as the user sees them
    // (Right is clockwise), angles of the y-up layer as they stand.
    CGAffineTransform t = CGAffineTransformIdentity;
    switch (natural) {
    case Orientation::Up: break;
    case Orientation::Down: t = CGAffineTransforms::withRad(PI_1_1); break;
    case Orientation::Right:
        t = CGAffineTransforms::withRad(PI_1_2);
        scaleInPlace(t, whRatio(b));
        break;
    case Orientation::Left:
        t = CGAffineTransforms::withRad(PI_3_2);
        scaleInPlace(t, whRatio(b));
        break;
    }
    switch (edition.orientation) {
    case Orientation::Up: break;
    case Orientation::Down: rotateInPlace(t, PI_1_1); break;
    case Orientation::Right:
        rotateInPlace(t, PI_3_2);
        scaleInPlace(t, hwRatio(b));
        break;
    case Orientation::Left:
        rotateInPlace(t, PI_1_2);
        scaleInPlace(t, hwRatio(b));
        break;
    }
    // The flips mirror the upright picture; on a picture stored on its side that is the other
    // axis of the stored one.
    const bool sideways = natural == Orientation::Right || natural == Orientation::Left;
    if (edition.horizontalFlipped)
        sideways ? scaleInPlace(t, 1, -1) : scaleInPlace(t, -1, 1);
    if (edition.verticalFlipped)
        sideways ? scaleInPlace(t, -1, 1) : scaleInPlace(t, 1, -1);

    m_playerLayer->setAffineTransform(t);
    m_playerLayer->setFrame(b);
}

CGRect MovieView::videoRect() const
{
    if (!m_playerLayer)
        return bounds();
    CGRect rect = m_playerLayer->videoRect();
    applyAffineTransformInPlace(rect, m_playerLayer->affineTransform());
    return fitInRect(rect, bounds());
}

void MovieView::editionDidChange(const NSNotification&)
{
    updateLayersGeometry();
}

void MovieView::frameDidChange(const NSNotification&)
{
    CATransactions::disableAnimation([this] { updateLayersGeometry(); });
}

void MovieView::mouseDown(const NSEvent&)
{
    if (NSWindow* window = this->window())
        window->makeFirstResponder(this);
}

void MovieView::mouseUp(const NSEvent& event)
{
    if (m_movie && event.clickCount() == 2)
        m_movie->player()->playPause();
}

void MovieView::keyDown(const NSEvent& event)
{
    if (!m_movie)
        return; // swallowed: without a picture the keys mean nothing here, nor further up
    switch (event.keyCode()) {
    case NSEventKeyCode::leftArrow: m_movie->player()->seekToPreviousFrame(); break;
    case NSEventKeyCode::rightArrow: m_movie->player()->seekToNextFrame(); break;
    case NSEventKeyCode::space: m_movie->player()->playPause(); break;
    default: NSView::keyDown(event); break;
    }
}
