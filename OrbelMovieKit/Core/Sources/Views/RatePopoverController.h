#pragma once

#include "OrbelMovieKit/Core/Sources/Views/PlayerValuePopoverController.h"

// The popover of the playback rate the user chose (the player's user rate): its form "RatePopoverView" connects
// the label "rateLabel", the slider "rateSlider" (its range bounds the steps) and buttons
// sending "decreaseRate:", "increaseRate:"; the slider sends "slideRate:".
class RatePopoverController : public PlayerValuePopoverController {
public:
    static RatePopoverController* sharedController();
    RatePopoverController();

    std::string className() const override { return "RatePopoverController"; }

    NSTextField* rateLabel() const { return label(); }
    NSSlider* rateSlider() const { return slider(); }

    void moviePlayerUserRateDidChange(MoviePlayer& player, float value) override;

    void decreaseRate(NSObject* sender) { decrease(sender); }
    void increaseRate(NSObject* sender) { increase(sender); }
    void slideRate(NSObject* sender) { slide(sender); }

    void loadView() override;
};
