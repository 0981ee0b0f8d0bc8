/*
 * Joins one movie to its picture view, its two time sliders, a time field and a row of buttons.
 * Actions from buttons and menus go to the movie's player, and the player's announcements come
 * back to set the time text and the button pictures, so the actions leave the pictures alone. Each
 * picture shown is remembered with its button, which lets refreshComponents paint it again after
 * enabling or disabling the button. Outlets may be null and are checked before use.
 */
#include "OrbelMovieKit/Core/Sources/Views/MovieViewController.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSImage+Extension.h"
#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelMovieKit/Core/Sources/Kit/OrbKit.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "OrbelMovieKit/Core/Sources/Views/EditionPopoverController.h"
#include "OrbelMovieKit/Core/Sources/Views/RatePopoverController.h"
#include "OrbelMovieKit/Core/Sources/Views/VolumePopoverController.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieSlideBar.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieSlider.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieView.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSTextField.h"

#include <QAbstractButton>

#include <array>

namespace {

// Actions whose menu items need a playable movie. The three popover actions are not listed, so
// their items stay enabled and their handlers make the check themselves. A new player action needs
// its name both here and in the constructor.
constexpr std::array kPlayerActions = {
    "playPause:",       "seekToNextFrame:", "seekToPreviousFrame:", "seekToStart:", "seekToEnd:",
    "seekToClipStart:", "seekToClipEnd:",   "setClipStart:",        "setClipEnd:",
};

} // namespace

MovieViewController::MovieViewController()
{
    registerAction("playPause:", &MovieViewController::playPause);
    registerAction("seekToPreviousFrame:", &MovieViewController::seekToPreviousFrame);
    registerAction("seekToNextFrame:", &MovieViewController::seekToNextFrame);
    registerAction("seekToStart:", &MovieViewController::seekToStart);
    registerAction("seekToEnd:", &MovieViewController::seekToEnd);
    registerAction("seekToClipStart:", &MovieViewController::seekToClipStart);
    registerAction("seekToClipEnd:", &MovieViewController::seekToClipEnd);
    registerAction("setClipStart:", &MovieViewController::setClipStart);
    registerAction("setClipEnd:", &MovieViewController::setClipEnd);
    registerAction("showVolumePopover:", &MovieViewController::showVolumePopover);
    registerAction("showRatePopover:", &MovieViewController::showRatePopover);
    registerAction("showEditionPopover:", &MovieViewController::showEditionPopover);
    // A button outlet that is still null is passed over here; awakeFromNib runs the same set-up
    // again.
    movieViewControllerSetup();
}

// The movie goes without a word to its player: the player holds this controller weakly.
MovieViewController::~MovieViewController() = default;

void MovieViewController::awakeFromNib()
{
    NSViewController::awakeFromNib();
    movieViewControllerSetup();
}

void MovieViewController::movieViewControllerSetup()
{
    setupButtonsImages();
}

// Paints the image without recording it. The tint of a template image is fixed at the moment of
// the call from the button's enabled state, so a later setEnabled needs another call.
void MovieViewController::setButtonImage(NSButton* button, const NSImageRef& image)
{
    if (!button)
        return;
    if (!image) {
        button->setImage(nullptr);
        return;
    }
    if (image->isTemplate()) {
        // A disabled button's picture is drawn in the grey of disabled text: the style's own
        // fading of a picture leaves a dark one dark.
        const QPalette::ColorGroup group = button->isEnabled() ? QPalette::Active : QPalette::Disabled;
        // The inner Qt button's palette is preferred, with its button text colour; a button
        // without one falls back to its own palette and the window text colour.
        const QColor text = button->qButton() ? button->qButton()->palette().color(group, QPalette::ButtonText)
                                              : button->palette().color(group, QPalette::WindowText);
        const NSColorRef colour = NSColor::colorWithRed(text.redF(), text.greenF(), text.blueF(), text.alphaF());
        button->setImage(toCGImage(*tintedImageForColor(*image, colour)));
    } else {
        button->setImage(toCGImage(*image));
    }
}

void MovieViewController::showButtonImage(NSButton* button, const NSImageRef& image)
{
    if (!button)
        return;
    // Drops the button's former record along with those of buttons that no longer exist, so a
    // button has at most one record and the list does not grow with each change of picture.
    std::erase_if(m_buttonImages,
                  [button](const ShownImage& shown) { return !shown.button || shown.button == button; });
    m_buttonImages.push_back({button, image});
    setButtonImage(button, image);
}

void MovieViewController::setupButtonsImages()
{
    showButtonImage(m_playPauseButton, OrbKit::playTemplate());
    showButtonImage(m_volumeButton, OrbKit::volume0Template());
    showButtonImage(m_rateButton, OrbKit::turtleTemplate());
    showButtonImage(m_settingsButton, OrbKit::settingsTemplate());
    showButtonImage(m_beginClipButton, OrbKit::backwardTemplate());
    showButtonImage(m_endClipButton, OrbKit::forwardTemplate());
    showButtonImage(m_nextFrameButton, OrbKit::nextFrameTemplate());
    showButtonImage(m_previousFrameButton, OrbKit::previousFrameTemplate());
}

// --- The movie ----------------------------------------------------------------------------

void MovieViewController::setMovie(MovieRef movie)
{
    // There is no test for the same movie: setting it again unregisters, registers and refreshes
    // once more.
    if (m_movie)
        m_movie->player()->removeObserver(this, moviePlayerOptions());
    m_movie = std::move(movie);
    if (m_movie) {
        const auto player = m_movie->player();
        player->addObserver(this, moviePlayerOptions());
        refreshComponents();
        // Must follow the refresh, which puts up the play picture and a zero time and would
        // overwrite whatever the player announces here.
        player->triggerObserverWithOptions(moviePlayerOptions());
    } else {
        refreshComponents();
    }
}

bool MovieViewController::movieIsPlayable() const
{
    // False without a movie as well as for a movie that cannot be played; the latter is still
    // handed to the views, but the buttons stay disabled.
    return m_movie && m_movie->playable();
}

void MovieViewController::refreshComponents()
{
    // The views get a null movie too, which is how they let go of the previous one.
    if (m_movieView)
        m_movieView->setMovie(m_movie);
    if (m_movieSlider)
        m_movieSlider->setMovie(m_movie);
    if (m_movieSlideBar)
        m_movieSlideBar->setMovie(m_movie);
    const bool playable = movieIsPlayable();
    showButtonImage(m_playPauseButton, OrbKit::playTemplate());
    for (NSButton* button :
         {m_playPauseButton.data(), m_beginClipButton.data(), m_endClipButton.data(), m_nextFrameButton.data(),
          m_previousFrameButton.data(), m_volumeButton.data(), m_rateButton.data(), m_settingsButton.data()}) {
        if (!button)
            continue;
        // Comes before the repainting below, because setButtonImage picks its tint from the
        // enabled state.
        button->setEnabled(playable);
        // Calls setButtonImage rather than showButtonImage, which erases from and appends to the
        // list being walked here.
        for (const ShownImage& shown : m_buttonImages)
            if (shown.button == button)
                setButtonImage(button, shown.image);
    }
    if (m_timeField)
        m_timeField->setStringValue(hhmmssmsDesc(kCMTimeZero));
}

// --- The player's announcements -----------------------------------------------------------

void MovieViewController::moviePlayerTimeDidChange(MoviePlayer&, const CMTime& time)
{
    if (m_timeField)
        m_timeField->setStringValue(hhmmssmsDesc(time));
}

void MovieViewController::moviePlayerRateDidChange(MoviePlayer& player, float)
{
    // The picture shows what the next press will do: pause while playing, play otherwise. The
    // state is asked of the player, not worked out from the announced rate.
    showButtonImage(m_playPauseButton, player.playing() ? OrbKit::pauseTemplate() : OrbKit::playTemplate());
}

void MovieViewController::moviePlayerUserRateDidChange(MoviePlayer&, float rate)
{
    // Normal speed, exactly 1, counts as slow: 1.0 shows the turtle, 1.25 the rabbit.
    showButtonImage(m_rateButton, rate <= 1.0f ? OrbKit::turtleTemplate() : OrbKit::rabbitTemplate());
}

void MovieViewController::moviePlayerUserVolumeDidChange(MoviePlayer&, float volume)
{
    // Tested from the bottom up, each bound belonging to the step above it: 0 gives volume0, 0.3
    // volume1, 0.5 volume2, and 1 or more volume3.
    const NSImageRef& image = volume == 0.0f ? OrbKit::volume0Template()
        : volume < 0.5f                      ? OrbKit::volume1Template()
        : volume < 1.0f                      ? OrbKit::volume2Template()
                                             : OrbKit::volume3Template();
    showButtonImage(m_volumeButton, image);
}

// --- Actions ------------------------------------------------------------------------------

void MovieViewController::playPause(NSObject*)
{
    // The button's picture is not touched here; it changes when the player announces its rate.
    if (m_movie)
        m_movie->player()->playPause();
}

void MovieViewController::seekToPreviousFrame(NSObject*)
{
    if (!m_movie)
        return;
    // Playback stops first, so that the movie does not run on from the frame stepped to.
    m_movie->player()->pause();
    m_movie->player()->seekToPreviousFrame();
}

void MovieViewController::seekToNextFrame(NSObject*)
{
    if (!m_movie)
        return;
    m_movie->player()->pause();
    m_movie->player()->seekToNextFrame();
}

void MovieViewController::seekToStart(NSObject*)
{
    if (m_movie)
        m_movie->player()->seekToStart();
}

void MovieViewController::seekToEnd(NSObject*)
{
    if (m_movie)
        m_movie->player()->seekToEnd();
}

void MovieViewController::seekToClipStart(NSObject*)
{
    if (m_movie)
        m_movie->player()->seekToClipStart();
}

void MovieViewController::seekToClipEnd(NSObject*)
{
    if (m_movie)
        m_movie->player()->seekToClipEnd();
}

void MovieViewController::setClipStart(NSObject*)
{
    if (!m_movie)
        return;
    const auto player = m_movie->player();
    // The clip starts at the player's time at the moment of the action.
    player->setClipStart(player->currentTime());
}

void MovieViewController::setClipEnd(NSObject*)
{
    if (!m_movie)
        return;
    const auto player = m_movie->player();
    player->setClipEnd(player->currentTime());
}

// Null when the sender is not a view and there is no picture view either, so callers check the
// result before opening a popover.
NSView* MovieViewController::popoverAnchor(NSObject* sender) const
{
    // A control shows the popover above itself; a menu item has no place on screen, so the
    // popover goes above the picture.
    if (auto* view = dynamic_cast<NSView*>(sender))
        return view;
    return m_movieView;
}

void MovieViewController::showVolumePopover(NSObject* sender)
{
    NSView* anchor = popoverAnchor(sender);
    if (movieIsPlayable() && anchor)
        VolumePopoverController::sharedController()->togglePopoverForMovie(m_movie, anchor);
}

void MovieViewController::showRatePopover(NSObject* sender)
{
    NSView* anchor = popoverAnchor(sender);
    if (movieIsPlayable() && anchor)
        RatePopoverController::sharedController()->togglePopoverForMovie(m_movie, anchor);
}

void MovieViewController::showEditionPopover(NSObject* sender)
{
    NSView* anchor = popoverAnchor(sender);
    if (!movieIsPlayable() || !anchor)
        return;
    EditionPopoverController* popover = EditionPopoverController::sharedController();
    // The shared popover gets this controller's movie on each call, even when the call then closes
    // it.
    popover->setMovie(m_movie);
    // The toggle is done by hand here, where the volume and rate popovers have a single call for
    // it.
    if (popover->popoverIsShown())
        popover->performClosePopover(anchor);
    else
        popover->showPopoverAtTopOfView(anchor);
}

bool MovieViewController::validateMenuItem(NSMenuItem& item)
{
    const std::string action = item.action();
    for (const char* playerAction : kPlayerActions)
        if (action == playerAction)
            return movieIsPlayable();
    // Items with other actions, the popovers among them, are left enabled.
    return true;
}
