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
    : PlayerValuePopoverController("RatePopoverController.RateFormat", MoviePlayerOptions::UserRate)
{
    registerAction("decreaseRate:", &RatePopoverController::decreaseRate);
    registerAction("increaseRate:", &RatePopoverController::increaseRate);
    registerAction("slideRate:", &RatePopoverController::slideRate);
}

void RatePopoverController::loadView()
{
    auto* root = new NSView(CGRectMake(0, 0, 236, 70));
    Ui::RatePopoverView form;
    form.setupUi(root);
    connectForm(root, form.rateLabel, form.rateSlider, form.decreaseButton, form.increaseButton, "Rate");
}

void RatePopoverController::moviePlayerUserRateDidChange(MoviePlayer&, float value)
{
    playerValueDidChange(value);
}

float RatePopoverController::playerValue(const MoviePlayer& player) const
{
    return player.userRate();
}

void RatePopoverController::setPlayerValue(MoviePlayer& player, float value) const
{
    player.setUserRate(value);
}
