#pragma once

#include "Platform/AppKit/NSModalResponse.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;
struct DialogRequest;

enum NSAlertStyle : NSUInteger {
    NSAlertStyleWarning = 0,
    NSAlertStyleInformational = 1,
    NSAlertStyleCritical = 2,
};

// An alert: a message, an informative text and buttons, presented through DialogSeam.
// runModal answers NSAlertFirstButtonReturn plus the index of the button chosen; an alert
// without buttons shows the platform's single "OK" and answers NSAlertFirstButtonReturn.
class NSAlert {
public:
    std::string messageText;
    std::string informativeText;
    NSAlertStyle alertStyle = NSAlertStyleWarning;

    // Appends a button; the first one added is the default (Return) button.
    void addButtonWithTitle(const std::string& title) { m_buttonTitles.push_back(title); }
    const std::vector<std::string>& buttonTitles() const { return m_buttonTitles; }

    // Application-modal: returns once the user has answered.
    NSModalResponse runModal() const;

    // Window-modal on `window` (the widget of any view of the window will do): returns at once;
    // `handler` runs on the main thread with the answer.
    void beginSheetModalForWindow(QWidget* window, std::function<void(NSModalResponse)> handler) const;

private:
    DialogRequest request() const;

    std::vector<std::string> m_buttonTitles;
};
