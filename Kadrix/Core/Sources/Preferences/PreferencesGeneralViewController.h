#pragma once

#include "OrbelAppKit/Core/Sources/Components/Preferences/PreferencesPanelWindowController.h"
#include "Platform/AppKit/NSViewController.h"

#include <string>

class NSButton;
class NSPopUpButton;

inline constexpr const char GeneralPreferencesIdentifier[] = "GeneralPreferencesIdentifier";

// The general page of the preferences window, made from the interface file
// "PreferencesGeneral". Its controls show and change the settings of grabbing (flash
// animation and sound), of dragged grabs (their image format) and of the end of a batch (how
// the user is told). Its title, tool tip and icon are fixed when it is made.
class PreferencesGeneralViewController : public NSViewController, public PreferencesPanelType {
public:
    PreferencesGeneralViewController();

    std::string className() const override { return "PreferencesGeneralViewController"; }

    // PreferencesPanelType
    NSView* view() override { return NSViewController::view(); }
    std::string preferenceIdentifier() const override { return m_identifier; }
    std::string preferenceTitle() const override { return m_title; }
    NSImageRef preferenceIcon() const override { return m_icon; }
    std::string preferenceToolTip() const override { return m_toolTip; }

    void loadView() override;

    // The values a BatchAlertUserType setting takes, in the order the menu lists them.
    static constexpr NSInteger batchAlertChoices[] = {1, 2, 0};

    // Actions of the controls.
    void flashAnimationChanged(NSObject* sender);
    void flashSoundChanged(NSObject* sender);
    void imageFormatChanged(NSObject* sender);
    void batchAlertChanged(NSObject* sender);

    // Outlets.
    NSButton* flashAnimationButton() const { return m_flashAnimation; }
    NSButton* flashSoundButton() const { return m_flashSound; }
    NSPopUpButton* imageFormatPopUp() const { return m_imageFormat; }
    NSPopUpButton* batchAlertPopUp() const { return m_batchAlert; }

private:
    void showSettings();

    const std::string m_identifier;
    const std::string m_title;
    const std::string m_toolTip;
    const NSImageRef m_icon;
    NSButton* m_flashAnimation = nullptr;
    NSButton* m_flashSound = nullptr;
    NSPopUpButton* m_imageFormat = nullptr;
    NSPopUpButton* m_batchAlert = nullptr;
};
