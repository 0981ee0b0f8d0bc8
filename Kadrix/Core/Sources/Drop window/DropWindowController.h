#pragma once

#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWindowController.h"

#include <utility>

class DropButton;
class DropView;
class NSTextField;

// The small window shown while no document is open: movies dropped on it open as documents,
// and its button opens the open panel. One shared controller, made on first use and kept for
// the whole run; close and showWindow hide and show the same window.
class DropWindowController : public NSWindowController, public NSWindowDelegate {
public:
    static DropWindowController& sharedController();
    // Whether the shared controller exists yet (asking never makes it).
    static bool sharedControllerIsLoaded();

    DropWindowController();
    ~DropWindowController() override;

    std::string className() const override { return "DropWindowController"; }

    // Makes the window from the interface file "DropWindow".
    void loadWindow() override;
    // Gives the window its look: content under a transparent title bar, moved by its
    // background, the light translucent material.
    void windowDidLoad() override;

    // The user closed the window (its close button): the application decides what follows.
    bool windowShouldClose(NSWindow* window) override;
    // Whether the last close was the user's; reading it forgets it.
    bool takeClosedByUser() { return std::exchange(m_closedByUser, false); }

    // Outlets.
    DropView* dropView() const { return m_dropView; }
    DropButton* openButton() const { return m_openButton; }
    // The line under the title that says what the window takes.
    NSTextField* detailLabel() const { return m_detailLabel; }

    // The window's content size.
    static constexpr CGFloat windowWidth = 320;
    static constexpr CGFloat windowHeight = 300;

private:
    DropView* m_dropView = nullptr;
    DropButton* m_openButton = nullptr;
    NSTextField* m_titleLabel = nullptr;
    NSTextField* m_detailLabel = nullptr;
    bool m_closedByUser = false;
};
