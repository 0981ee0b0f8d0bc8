/*
 * Maps a pressed key to an action name, sends that action with no fixed target, and leaves keys it
 * does not map to the base window.
 */
#include "OrbelMovieKit/Core/Sources/Views/MovieWindow.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSEventKeyCode.h"
#include "Platform/AppKit/NSApplication.h"

MovieWindow::MovieWindow(CGRect contentRect, NSWindowStyleMask style, NSBackingStoreType backing, bool defer)
    : NSWindow(contentRect, style, backing, defer)
{
}

void MovieWindow::keyDown(const NSEvent& event)
{
    const char* action = nullptr;
    // The choice rests on the key code alone; modifier flags are not looked at, so a shifted arrow
    // steps a frame like a plain one.
    switch (event.keyCode()) {
    case NSEventKeyCode::leftArrow: action = "seekToPreviousFrame:"; break;
    case NSEventKeyCode::rightArrow: action = "seekToNextFrame:"; break;
    case NSEventKeyCode::space: action = "playPause:"; break;
    case NSEventKeyCode::letterI: action = "setClipStart:"; break;
    case NSEventKeyCode::letterO: action = "setClipEnd:"; break;
    default: break;
    }
    if (!action) {
        NSWindow::keyDown(event);
        return;
    }
    // Whether anyone performed it is not asked: a key that finds no receiver is lost.
    NSApp()->sendAction(action, nullptr, this);
}
