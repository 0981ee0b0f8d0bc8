/*
 * Sets up the preferences window with a default frame, an autosave name and a localized title, and
 * closes it on Escape. The default constructor does all of this, while the one taking a rectangle
 * and a style passes them on and sets neither name nor title.
 */
#include "OrbelAppKit/Core/Sources/Components/Preferences/PreferencesPanelWindow.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSEventKeyCode.h"
#include "OrbelAppKit/Core/Sources/Extensions/OAKit.h"
#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSScreen.h"

PreferencesPanelWindow::PreferencesPanelWindow() : NSWindow(defaultWindowFrame(), defaultWindowSytleMask)
{
    setFrameAutosaveName(std::string(PreferencesPanelWindowFrameAutosaveName));
    setTitle(local(*OAKit::bundle(), "PreferencesPanelWindow.WindowTitle"));
}

PreferencesPanelWindow::PreferencesPanelWindow(CGRect contentRect, NSWindowStyleMask style)
    : NSWindow(contentRect, style)
{
}

CGRect PreferencesPanelWindow::defaultWindowFrame()
{
    const auto screen = NSScreen::mainScreen();
    if (!screen)
        return defaultWindowFrame(nullptr);
    const CGRect frame = screen->frame();
    return defaultWindowFrame(&frame);
}

CGRect PreferencesPanelWindow::defaultWindowFrame(const CGRect* screenFrame)
{
    const CGSize size = CGSizeMake(420, 400);
    if (!screenFrame)
        return CGRectMake(0, 0, size.width, size.height);
    // Adding the screen's origin keeps the result right for a screen that does not start at zero:
    // one of 1440 by 900 at (0, 0) gives (510, 250).
    return CGRectMake(screenFrame->origin.x + (screenFrame->size.width - size.width) / 2,
                      screenFrame->origin.y + (screenFrame->size.height - size.height) / 2, size.width, size.height);
}

void PreferencesPanelWindow::keyDown(const NSEvent& event)
{
    // Only the key is compared: Escape closes with any modifiers held.
    if (event.keyCode() == NSEventKeyCode::escape) {
        orderOut(nullptr);
        close();
        // Escape stops here; other keys go on to the base class.
        return;
    }
    NSWindow::keyDown(event);
}
