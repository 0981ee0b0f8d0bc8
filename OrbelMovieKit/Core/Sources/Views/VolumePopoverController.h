#pragma once

#include "OrbelMovieKit/Core/Sources/Views/PlayerValuePopoverController.h"

// The popover of the volume (the player's user volume): its form "VolumePopoverView" connects
// the label "volumeLabel", the slider "volumeSlider" (its range bounds the steps) and buttons
// sending "decreaseVolume:", "increaseVolume:"; the slider sends "slideVolume:".
class VolumePopoverController : public PlayerValuePopoverController {
public:
    static VolumePopoverController* sharedController();
    VolumePopoverController();

    std::string className() const override { return "VolumePopoverController"; }

    NSTextField* volumeLabel() const { return label(); }
    NSSlider* volumeSlider() const { return slider(); }

    void moviePlayerUserVolumeDidChange(MoviePlayer& player, float value) override;

    void decreaseVolume(NSObject* sender) { decrease(sender); }
    void increaseVolume(NSObject* sender) { increase(sender); }
    void slideVolume(NSObject* sender) { slide(sender); }

    void loadView() override;
};
