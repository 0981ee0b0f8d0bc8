#pragma once

#include "Platform/AppKit/NSResponder.h"

#include <string>

class NSWindow;

// Owns one window and loads it on first use: window() runs windowWillLoad, loadWindow and
// windowDidLoad once. A subclass whose window comes from an interface file overrides
// loadWindow to run the form's loader (and setWindow); one made with a window has it loaded.
// The controller is the window's next responder, and deletes the window with itself.
class NSWindowController : public NSResponder {
public:
    NSWindowController();
    // Takes the window (it is loaded at once).
    explicit NSWindowController(NSWindow* window);
    ~NSWindowController() override;

    std::string className() const override { return "NSWindowController"; }

    NSWindow* window();
    // Takes the window; the window it had before, if any, is deleted.
    void setWindow(NSWindow* window);
    bool isWindowLoaded() const { return m_window.get() != nullptr; }

    virtual void windowWillLoad() {}
    // Makes the window; the base does nothing (a controller without a window answers none).
    virtual void loadWindow() {}
    virtual void windowDidLoad() {}

    // Loads the window and brings it to the front as the key window.
    virtual void showWindow(NSObject* sender = nullptr);
    // Closes the window without asking (close()).
    void close();

    // The document whose window this is, if any; it follows the window in the responder chain.
    NSObject* document() const { return m_document.get(); }
    void setDocument(NSObject* document) { m_document.reset(document); }

    // Runs the loading steps when the window is not loaded yet.
    void loadWindowIfNeeded();

private:
    NSWeak<NSWindow> m_window;
    bool m_loading = false;
    NSWeak<NSObject> m_document;
};
