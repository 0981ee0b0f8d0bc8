#pragma once

#include <string>

// A message to the user from the program, shown by the desktop's notification service.
class NSUserNotification {
public:
    std::string title;
    std::string subtitle;
    std::string informativeText;
    // "default" plays the desktop's notification sound; empty plays none.
    std::string soundName;
    std::string identifier;
    // Set by the centre once the notification was handed to the desktop.
    bool isPresented() const { return m_presented; }

private:
    friend class NSUserNotificationCenter;
    bool m_presented = false;
};

inline constexpr const char* NSUserNotificationDefaultSoundName = "default";
