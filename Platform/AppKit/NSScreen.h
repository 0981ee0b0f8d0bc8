#pragma once

#include "Platform/CoreGraphics/CGGeometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A display, with the platform's geometry: frames in points, y up, the origin at the bottom-left
// corner of the primary screen. Main thread only (tasks read the screen scale through the
// value OrbelAppKit keeps for them).
class NSScreen {
public:
    struct Description {
        CGRect frame{};
        CGRect visibleFrame{};
        CGFloat backingScaleFactor = 1;
        std::string localizedName;
    };

    explicit NSScreen(Description description) : m_description(std::move(description)) {}

    // The primary screen first; empty without a GUI application or a screen.
    static std::vector<std::shared_ptr<NSScreen>> screens();
    // The primary screen; null when there is none.
    static std::shared_ptr<NSScreen> mainScreen();

    CGRect frame() const { return m_description.frame; }
    // The frame without the panels and docks of the desktop.
    CGRect visibleFrame() const { return m_description.visibleFrame; }
    // Pixels per point.
    CGFloat backingScaleFactor() const { return m_description.backingScaleFactor; }
    const std::string& localizedName() const { return m_description.localizedName; }

    // Tests give the screens the program sees (std::nullopt returns to the real ones). Changes
    // are announced like real ones.
    static void setScreensForTesting(std::optional<std::vector<Description>> screens);

    // Called on the main thread whenever screens are added or removed or change their geometry
    // or scale. Answers a handle for removeScreensObserver.
    static int addScreensObserver(std::function<void()> observer);
    static void removeScreensObserver(int handle);

private:
    Description m_description;
};
