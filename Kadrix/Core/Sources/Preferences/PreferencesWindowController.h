#pragma once

#include "OrbelAppKit/Core/Sources/Components/Preferences/PreferencesPanelWindowController.h"

// The application's preferences window: the library's preferences window with the general
// panel, switched by a segmented control. One shared controller, made on first use and kept
// for the whole run.
class PreferencesWindowController : public PreferencesPanelWindowController {
public:
    static PreferencesWindowController& sharedController();

    PreferencesWindowController();

    std::string className() const override { return "PreferencesWindowController"; }

    void setupInitialPanels() override;
};
