/*
 * Binds the shared value popover to the player's user rate, building its form on demand and
 * passing the player's announcements to the base class.
 */
#include "OrbelMovieKit/Core/Sources/Views/RatePopoverController.h"

#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "ui_RatePopoverView.h"

RatePopoverController* RatePopoverController::sharedController()
{
    // Kept for the whole run and never destroyed: its popover may be on screen at exit.
    static RatePopoverController* const shared = new RatePopoverController();
    return shared;
}

RatePopoverController::RatePopoverController()
    : PlayerValuePopoverController("Rate", "RatePopoverController.RateFormat", MoviePlayerOptions::UserRate,
                                   &MoviePlayer::userRate, &MoviePlayer::setUserRate)
{
}

void RatePopoverController::loadView()
{
    // The form object is a local that just carries pointers; the widgets setupUi makes belong to
    // root, which connectForm installs as the view.
    auto* root = new NSView(CGRectMake(0, 0, 236, 70));
    Ui::RatePopoverView form;
    form.setupUi(root);
    connectForm(root, form.rateLabel, form.rateSlider, form.decreaseButton, form.increaseButton);
}

void RatePopoverController::moviePlayerUserRateDidChange(MoviePlayer&, float value)
{
    playerValueDidChange(value);
}
