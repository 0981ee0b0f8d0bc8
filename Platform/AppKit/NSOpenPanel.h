#pragma once

#include "Platform/AppKit/NSSavePanel.h"

// A panel that asks for existing files or folders. After NSModalResponseOK, URLs holds the
// chosen ones in the order the dialog gives them.
class NSOpenPanel : public NSSavePanel {
public:
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;

    const std::vector<NSURL>& URLs() const { return m_urls; }

protected:
    DialogRequest request() const override;
};
