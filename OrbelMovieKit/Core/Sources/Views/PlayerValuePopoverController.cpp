/*
 * Moves one float of a movie's player from a slider and two buttons, and shows it back. Input
 * flows from a control through the registered action to the player's setter; the slider and label
 * change when the player's announcement reaches playerValueDidChange. A subclass supplies the
 * value's name, format key, observer option and accessors, and calls connectForm with its form.
 * The movie is held weakly, so the actions lock it first and do nothing once it is gone.
 */
#include "OrbelMovieKit/Core/Sources/Views/PlayerValuePopoverController.h"

#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelMovieKit/Core/Sources/Kit/OrbKit.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSNib.h"

#include <algorithm>
#include <functional>

PlayerValuePopoverController::PlayerValuePopoverController(std::string valueName, std::string formatKey,
                                                           MoviePlayerOptions option, PlayerGetter playerValue,
                                                           PlayerSetter setPlayerValue)
    : m_valueName(std::move(valueName)), m_formatKey(std::move(formatKey)), m_option(option),
      m_playerValue(playerValue), m_setPlayerValue(setPlayerValue)
{
    // These names must match the ones connectForm gives the controls: with the value name "Rate",
    // the first is "decreaseRate:" in both places.
    registerAction("decrease" + m_valueName + ":", &PlayerValuePopoverController::decrease);
    registerAction("increase" + m_valueName + ":", &PlayerValuePopoverController::increase);
    registerAction("slide" + m_valueName + ":", &PlayerValuePopoverController::slide);
}

void PlayerValuePopoverController::connectForm(NSView* root, NSTextField* label, NSSlider* slider, NSButton* decrease,
                                               NSButton* increase)
{
    m_label = label;
    m_slider = slider;
    NSResponder* owner = this;
    decrease->setTarget(owner);
    decrease->setAction("decrease" + m_valueName + ":");
    decrease->setTitle("\u2212");
    increase->setTarget(owner);
    increase->setAction("increase" + m_valueName + ":");
    increase->setTitle("+");
    slider->setTarget(owner);
    slider->setAction("slide" + m_valueName + ":");
    label->setAlignment(NSTextAlignment::Center);
    setView(root);
    NSNib::awaken(root, {this});
}

void PlayerValuePopoverController::setMovie(const MovieRef& movie)
{
    // The old player is released with the same option it was registered with. A movie that has
    // already gone needs no removal, and a null new movie leaves the controller observing nothing.
    if (const MovieRef old = m_movie.lock())
        old->player()->removeObserver(this, m_option);
    m_movie = movie;
    if (movie)
        movie->player()->addObserver(this, m_option);
}

void PlayerValuePopoverController::togglePopoverForMovie(const MovieRef& movie, NSView* anchor)
{
    // Runs before the check for a shown popover, so the call that closes it also moves the
    // observation to the movie passed in.
    setMovie(movie);
    if (popoverIsShown()) {
        performClosePopover(anchor);
        return;
    }
    showPopoverAtTopOfView(anchor);
    // The player tells nothing at registration: the view, which exists now, takes the value of
    // this window's movie rather than keep the one of the window it was last shown for.
    if (movie)
        playerValueDidChange(std::invoke(m_playerValue, *movie->player()));
}

void PlayerValuePopoverController::playerValueDidChange(float value)
{
    if (!m_slider || !m_label)
        return;
    m_slider->setFloatValue(value);
    m_label->setStringValue(local(OrbKit::bundle(), m_formatKey, value * 100.0f));
}

void PlayerValuePopoverController::decrease(NSObject*)
{
    step(-kStep);
}

void PlayerValuePopoverController::increase(NSObject*)
{
    step(kStep);
}

void PlayerValuePopoverController::step(float delta)
{
    // From what the slider shows, not from the player, and within the slider's own range.
    if (!m_slider)
        return;
    const float current = m_slider->floatValue();
    const float minimum = float(m_slider->minValue());
    const float maximum = float(m_slider->maxValue());
    const MovieRef movie = m_movie.lock();
    if (!movie)
        return;
    // Only the end being moved towards is limited: with a slider maximum of 1, a step up from 0.9
    // gives 1.1 and is cut to 1.
    const float stepped = current + delta;
    std::invoke(m_setPlayerValue, *movie->player(),
                delta < 0 ? std::max(stepped, minimum) : std::min(stepped, maximum));
}

void PlayerValuePopoverController::slide(NSObject*)
{
    const MovieRef movie = m_movie.lock();
    if (movie && m_slider)
        std::invoke(m_setPlayerValue, *movie->player(), m_slider->floatValue());
}
