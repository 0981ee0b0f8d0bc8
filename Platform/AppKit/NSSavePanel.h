#pragma once

#include "Platform/AppKit/NSModalResponse.h"
#include "Platform/Foundation/NSURL.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
struct DialogRequest;
struct DialogAnswer;

// A panel that asks where to save a file, presented through DialogSeam (a non-native Qt file
// dialog). After NSModalResponseOK, URL is the chosen file.
class NSSavePanel {
public:
    NSSavePanel() = default;
    NSSavePanel(const NSSavePanel&) = delete;
    NSSavePanel& operator=(const NSSavePanel&) = delete;
    virtual ~NSSavePanel() = default;

    std::string title;
    std::string message;
    std::string prompt;
    std::string nameFieldStringValue;
    NSURL directoryURL;
    // Extensions without the dot; empty allows every file. A save panel adds the first one
    // to a name typed without it.
    std::vector<std::string> allowedFileTypes;
    bool canCreateDirectories = true;

    NSModalResponse runModal();
    // Window-modal on `window`; returns at once, `handler` runs on the main thread.
    void beginSheetModalForWindow(QWidget* window, std::function<void(NSModalResponse)> handler);

    // The chosen file after OK; empty otherwise.
    const NSURL& URL() const { return m_urls.empty() ? m_none : m_urls.front(); }

protected:
    virtual DialogRequest request() const;
    void take(const DialogAnswer& answer);

    std::vector<NSURL> m_urls;

private:
    NSURL m_none;
    // Lets a sheet that outlives its panel skip filling it in.
    std::shared_ptr<char> m_life = std::make_shared<char>();
};
