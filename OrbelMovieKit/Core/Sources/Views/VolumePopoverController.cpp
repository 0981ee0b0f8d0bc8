/*
 * Binds the shared value popover to the player's user volume: the base class gets the accessors
 * and the controls, and each announced volume is forwarded to it.
 */
#include "OrbelMovieKit/Core/Sources/Views/VolumePopoverController.h"

#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "ui_VolumePopoverView.h"

VolumePopoverController* VolumePopoverController::sharedController()
{
    // Kept for the whole run and never destroyed: its popover may be on screen at exit.
    static VolumePopoverController* const shared = new VolumePopoverController();
    return shared;
}

VolumePopoverController::VolumePopoverController()
    : PlayerValuePopoverController("Volume", "VolumePopoverController.VolumeFormat", MoviePlayerOptions::UserVolume,
                                   &MoviePlayer::userVolume, &MoviePlayer::setUserVolume)
{
}

void VolumePopoverController::loadView()
{
    auto* root = new NSView(CGRectMake(0, 0, 236, 70));
    Ui::VolumePopoverView form;
    form.setupUi(root);
    // Must follow setupUi, which fills in these pointers. The controls are wired and root becomes
    // the controller's view inside this call, so nothing else is set here.
    connectForm(root, form.volumeLabel, form.volumeSlider, form.decreaseButton, form.increaseButton);
}

void VolumePopoverController::moviePlayerUserVolumeDidChange(MoviePlayer&, float value)
{
    playerValueDidChange(value);
}
