/*
 * Supplies the shared preferences window controller and its initial choice of panels, a single
 * general one.
 */
#include "Kadrix/Core/Sources/Preferences/PreferencesWindowController.h"

#include "Kadrix/Core/Sources/Preferences/PreferencesGeneralViewController.h"

PreferencesWindowController& PreferencesWindowController::sharedController()
{
    // Kept for the whole run with its window and panel.
    static PreferencesWindowController* controller = new PreferencesWindowController;
    return *controller;
}

PreferencesWindowController::PreferencesWindowController()
{
    // Called from this constructor's body, where virtual calls already reach this class's
    // overrides; from a base constructor they would not.
    finishSetup();
}

void PreferencesWindowController::setupInitialPanels()
{
    showToolbarItemsAsSegmentedControl = true;
    panels = {std::make_shared<PreferencesGeneralViewController>()};
}
