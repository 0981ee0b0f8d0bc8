#pragma once

#include "OrbelAppKit/Core/Sources/Components/PopoverController/PopoverController.h"
#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayerObserver.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayerOptions.h"
#include "Platform/AppKit/NSSlider.h"
#include "Platform/AppKit/NSTextField.h"

#include <QPointer>

class NSButton;

#include <memory>
#include <string>

// What the rate and volume popovers share: a slider, a label showing the value as a
// percentage, and a decrease and an increase button that move the value by 0.2 within the
// slider's own range. They drive one value of the movie's player and follow it as the player's
// observer: the slider and label are written only when the player announces the value,
// whoever changed it. Each answers the actions "decrease<Value>:", "increase<Value>:" and
// "slide<Value>:" for the value it is named after.
//
// Each is one shared instance attached weakly to the movie of the window that showed it last;
// it stays attached, and observing, after closing. Showing it for a movie (showForMovie) brings
// the slider and label to that movie's present value once the view exists.
class PlayerValuePopoverController : public PopoverController, public MoviePlayerObserver {
public:
    std::string className() const override { return "PlayerValuePopoverController"; }

    MovieRef movie() const { return m_movie.lock(); }
    // Moves the observation from the old movie's player to the new one's; nothing is shown.
    void setMovie(const MovieRef& movie);

    // The outlets the form connects; the actions use them.
    NSTextField* label() const { return m_label; }
    NSSlider* slider() const { return m_slider; }

    // Shows the popover at the top of the view (or closes it when shown) for the movie, and
    // once shown gives the slider and label the movie's present value.
    void togglePopoverForMovie(const MovieRef& movie, NSView* anchor);

    // The player's value (the observer callback of each member of the family).
    void playerValueDidChange(float value);

protected:
    using PlayerGetter = float (MoviePlayer::*)() const;
    using PlayerSetter = void (MoviePlayer::*)(float);

    // The value is read and written through the player's own accessors.
    PlayerValuePopoverController(std::string valueName, std::string formatKey, MoviePlayerOptions option,
                                 PlayerGetter playerValue, PlayerSetter setPlayerValue);

    // The form's loader: keeps the outlets, has the controls send "decrease<Value>:",
    // "increase<Value>:" and "slide<Value>:" to this controller, and takes the form's view.
    void connectForm(NSView* root, NSTextField* label, NSSlider* slider, NSButton* decrease, NSButton* increase);
    void decrease(NSObject* sender);
    void increase(NSObject* sender);
    void slide(NSObject* sender);

private:
    static constexpr float kStep = 0.2f;
    void step(float delta);

    const std::string m_valueName;
    const std::string m_formatKey;
    const MoviePlayerOptions m_option;
    const PlayerGetter m_playerValue;
    const PlayerSetter m_setPlayerValue;
    std::weak_ptr<Movie> m_movie;
    QPointer<NSTextField> m_label;
    QPointer<NSSlider> m_slider;
};
