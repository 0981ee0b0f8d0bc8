#pragma once

#include "Platform/AppKit/NSWindow.h"

#include <string_view>

inline constexpr std::string_view PreferencesPanelWindowFrameAutosaveName = "PreferencesWindowFrameAutosaveName";

// The preferences window: titled, closable, miniaturizable but not resizable, 420 by 400
// points centred on the main screen unless a saved frame says otherwise, and closed by Escape
// whatever modifier keys are held.
class PreferencesPanelWindow : public NSWindow {
public:
    PreferencesPanelWindow();
    PreferencesPanelWindow(CGRect contentRect, NSWindowStyleMask style);

    std::string className() const override { return "PreferencesPanelWindow"; }

    // 420 x 400 centred in the main screen's frame; at (0, 0) without a screen.
    static CGRect defaultWindowFrame();
    static CGRect defaultWindowFrame(const CGRect* screenFrame);
    static constexpr NSWindowStyleMask defaultWindowSytleMask =
        NSWindowStyleMaskTitled | NSWindowStyleMaskClosable | NSWindowStyleMaskMiniaturizable;

    void keyDown(const NSEvent& event) override;
};
