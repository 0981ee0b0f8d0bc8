#pragma once

#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayerObserver.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayerOptions.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieSlideBar.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieSlider.h"
#include "OrbelMovieKit/Core/Sources/Views/MovieView.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSViewController.h"

#include <QPointer>

#include <vector>

// The player area of a document window: the picture, the time field, the time slider, the
// timeline with its clip handles and a transport bar of eight buttons. The document's interface
// file makes the views and buttons and connects them to the outlets (each one weak and
// optional: an unconnected outlet is skipped everywhere); the document hands over the movie and
// puts the controller after its window in the responder chain, so that menu items and the
// movie window's keys reach the actions.
//
// The controller keeps the transport bar in step with the player (time, rate, user rate and
// user volume), turns actions into player calls, opens the edition, rate and volume popovers,
// and hands its movie on to the picture, the slider and the timeline. Main thread only.
//
// Actions (sender: the control or menu item): "playPause:", "seekToPreviousFrame:",
// "seekToNextFrame:", "seekToStart:", "seekToEnd:", "seekToClipStart:", "seekToClipEnd:",
// "setClipStart:", "setClipEnd:", and the popovers' "showVolumePopover:", "showRatePopover:",
// "showEditionPopover:" (the sender is the control the popover is shown at).
class MovieViewController : public NSViewController, public MoviePlayerObserver {
public:
    // Made in code or by a form's loader; the loader connects the outlets, then awakeFromNib
    // sets the buttons' images.
    MovieViewController();
    ~MovieViewController() override;

    std::string className() const override { return "MovieViewController"; }

    void awakeFromNib() override;

    // --- Outlets
    MovieView* movieView() const { return m_movieView; }
    void setMovieView(MovieView* view) { m_movieView = view; }
    NSTextField* timeField() const { return m_timeField; }
    void setTimeField(NSTextField* field) { m_timeField = field; }
    MovieSlider* movieSlider() const { return m_movieSlider; }
    void setMovieSlider(MovieSlider* slider) { m_movieSlider = slider; }
    MovieSlideBar* movieSlideBar() const { return m_movieSlideBar; }
    void setMovieSlideBar(MovieSlideBar* bar) { m_movieSlideBar = bar; }
    NSButton* playPauseButton() const { return m_playPauseButton; }
    void setPlayPauseButton(NSButton* button) { m_playPauseButton = button; }
    NSButton* beginClipButton() const { return m_beginClipButton; }
    void setBeginClipButton(NSButton* button) { m_beginClipButton = button; }
    NSButton* endClipButton() const { return m_endClipButton; }
    void setEndClipButton(NSButton* button) { m_endClipButton = button; }
    NSButton* nextFrameButton() const { return m_nextFrameButton; }
    void setNextFrameButton(NSButton* button) { m_nextFrameButton = button; }
    NSButton* previousFrameButton() const { return m_previousFrameButton; }
    void setPreviousFrameButton(NSButton* button) { m_previousFrameButton = button; }
    NSButton* volumeButton() const { return m_volumeButton; }
    void setVolumeButton(NSButton* button) { m_volumeButton = button; }
    NSButton* rateButton() const { return m_rateButton; }
    void setRateButton(NSButton* button) { m_rateButton = button; }
    NSButton* settingsButton() const { return m_settingsButton; }
    void setSettingsButton(NSButton* button) { m_settingsButton = button; }

    // --- The movie
    MovieRef movie() const { return m_movie; }
    // Every assignment, also of the movie already set, moves the player's registration and
    // refreshes the area.
    void setMovie(MovieRef movie);

    // --- The player's announcements
    void moviePlayerTimeDidChange(MoviePlayer& player, const CMTime& time) override;
    void moviePlayerRateDidChange(MoviePlayer& player, float rate) override;
    void moviePlayerUserRateDidChange(MoviePlayer& player, float rate) override;
    void moviePlayerUserVolumeDidChange(MoviePlayer& player, float volume) override;

    // --- Actions
    void playPause(NSObject* sender);
    void seekToPreviousFrame(NSObject* sender);
    void seekToNextFrame(NSObject* sender);
    void seekToStart(NSObject* sender);
    void seekToEnd(NSObject* sender);
    void seekToClipStart(NSObject* sender);
    void seekToClipEnd(NSObject* sender);
    void setClipStart(NSObject* sender);
    void setClipEnd(NSObject* sender);
    void showVolumePopover(NSObject* sender);
    void showRatePopover(NSObject* sender);
    void showEditionPopover(NSObject* sender);

    bool validateMenuItem(NSMenuItem& item) override;

    // The button's image: a template drawing takes the colour of the button's text, that of
    // disabled text while the button is disabled (set it again when that changes).
    static void setButtonImage(NSButton* button, const NSImageRef& image);

private:
    static constexpr MoviePlayerOptions moviePlayerOptions()
    {
        return MoviePlayerOptions::Time | MoviePlayerOptions::Rate | MoviePlayerOptions::UserVolume
            | MoviePlayerOptions::UserRate;
    }

    void movieViewControllerSetup();
    // Sets the image of one of the transport buttons and remembers it, so that it can be drawn
    // again in the colour of the button's new state when the button is enabled or disabled.
    void showButtonImage(NSButton* button, const NSImageRef& image);
    void setupButtonsImages();
    void refreshComponents();
    bool movieIsPlayable() const;
    NSView* popoverAnchor(NSObject* sender) const;

    MovieRef m_movie;
    QPointer<MovieView> m_movieView;
    QPointer<NSTextField> m_timeField;
    QPointer<MovieSlider> m_movieSlider;
    QPointer<MovieSlideBar> m_movieSlideBar;
    QPointer<NSButton> m_playPauseButton;
    QPointer<NSButton> m_beginClipButton;
    QPointer<NSButton> m_endClipButton;
    QPointer<NSButton> m_nextFrameButton;
    QPointer<NSButton> m_previousFrameButton;
    QPointer<NSButton> m_volumeButton;
    QPointer<NSButton> m_rateButton;
    QPointer<NSButton> m_settingsButton;
    // The picture each transport button shows now (a button that is gone matches none).
    struct ShownImage {
        QPointer<NSButton> button;
        NSImageRef image;
    };
    std::vector<ShownImage> m_buttonImages;
};
