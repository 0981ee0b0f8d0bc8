#pragma once

#include "Platform/AppKit/NSResponder.h"

#include <string>

class NSView;

// Owns one view and loads it on first use: view() runs loadView and viewDidLoad once. A
// subclass whose view comes from an interface file overrides loadView to run the form's loader
// (and setView); the base's loadView makes an empty view. The controller keeps its view when it
// is removed from a superview and deletes it with itself.
class NSViewController : public NSResponder {
public:
    NSViewController();
    ~NSViewController() override;

    std::string className() const override { return "NSViewController"; }

    NSView* view();
    void setView(NSView* view);
    bool isViewLoaded() const { return m_view.get() != nullptr; }

    virtual void loadView();
    virtual void viewDidLoad() {}

    std::string title() const { return m_title; }
    void setTitle(const std::string& title) { m_title = title; }

    // Runs loadView and viewDidLoad when the view is not loaded yet.
    void loadViewIfNeeded();

private:
    NSWeak<NSView> m_view;
    bool m_loading = false;
    std::string m_title;
};
