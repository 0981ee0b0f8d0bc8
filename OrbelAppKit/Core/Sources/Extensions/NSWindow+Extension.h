#pragma once

#include "Platform/AppKit/NSVisualEffectView.h"
#include "Platform/AppKit/NSWindow.h"

#include <string>

class NSView;

// Titled, closable, miniaturizable and resizable.
inline constexpr NSWindowStyleMask NSWindowDefaultStyleMask = 15;

// A window with that content rectangle and style (buffered, not deferred); the caller owns it.
NSWindow* NSWindowMake(CGRect contentRect, NSWindowStyleMask styleMask);
// A window of the default style with that content size, centred on the main screen (only the
// screen's size counts; at (0, 0) without a screen) and titled; the caller owns it.
NSWindow* NSWindowMakeWithTitle(const std::string& title, CGSize size);

// Commits the edit in progress: the window becomes first responder, then the former first
// responder (when it was not the window) is made first responder again. Answers whether the
// window accepted.
bool endEditing(NSWindow& window);
// Ends editing unconditionally (endEditingFor with no object).
void forceEndEditing(NSWindow& window);
// Moves the subviews of the current content view, in order, into `view`, which becomes the
// content view; the old content view's own frame and settings are not carried over.
void replaceContentView(NSWindow& window, NSView* view);

// Replaces the content view (replaceContentView) by a visual-effect view of that material, the
// size of the window's frame at (0, 0).
void setContentViewAppearance(NSWindow& window, NSVisualEffectMaterial material);
void setContentViewAppearanceVibrantDark(NSWindow& window);
void setContentViewAppearanceVibrantLight(NSWindow& window);
// The window's appearance: vibrant dark, vibrant light or the standard one.
void setVibrantDarkAppearance(NSWindow& window);
void setVibrantLightAppearance(NSWindow& window);
void setAquaAppearance(NSWindow& window);

// The window levels of the platform, one per level key.
inline constexpr NSWindowLevel NSWindowBaseWindowLevel = -2147483647 - 1;
inline constexpr NSWindowLevel NSWindowMinimumWindowLevel = NSWindowBaseWindowLevel + 5;
inline constexpr NSWindowLevel NSWindowNormalWindowLevel = 0;
inline constexpr NSWindowLevel NSWindowFloatingWindowLevel = 3;
inline constexpr NSWindowLevel NSWindowBackstopMenuWindowLevel = -20;
inline constexpr NSWindowLevel NSWindowTornOffMenuWindowLevel = 3;
inline constexpr NSWindowLevel NSWindowDockWindowLevel = 20;
inline constexpr NSWindowLevel NSWindowMainMenuWindowLevel = 24;
inline constexpr NSWindowLevel NSWindowStatusWindowLevel = 25;
inline constexpr NSWindowLevel NSWindowModalPanelWindowLevel = 8;
inline constexpr NSWindowLevel NSWindowPopUpMenuWindowLevel = 101;
inline constexpr NSWindowLevel NSWindowDraggingWindowLevel = 500;
inline constexpr NSWindowLevel NSWindowScreenSaverWindowLevel = 1000;
inline constexpr NSWindowLevel NSWindowOverlayWindowLevel = 102;
inline constexpr NSWindowLevel NSWindowHelpWindowLevel = 200;
inline constexpr NSWindowLevel NSWindowUtilityWindowLevel = 19;
// The level of the desktop's icons, above the desktop's own.
inline constexpr NSWindowLevel NSWindowDesktopWindowLevel = NSWindowMinimumWindowLevel + 40;
inline constexpr NSWindowLevel NSWindowCursorWindowLevel = 2147483647 - 17;
