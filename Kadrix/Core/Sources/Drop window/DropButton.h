#pragma once

#include "Kadrix/Core/Sources/Drop window/DropButtonCell.h"
#include "Platform/AppKit/NSButton.h"

#include <memory>

// The drop window's button: an ordinary push button whose drawing is its DropButtonCell's
// (bezel, then title) instead of the desktop style's.
class DropButton : public NSButton {
public:
    // From the interface file.
    explicit DropButton(QWidget* parent = nullptr);
    explicit DropButton(CGRect frame);

    std::string className() const override { return "DropButton"; }

    DropButtonCell* dropCell() const { return m_dropCell.get(); }

    void drawRect(CGRect dirtyRect) override;
    void mouseDown(const NSEvent& event) override;
    void mouseUp(const NSEvent& event) override;

private:
    void setUp();
    void syncHighlight();

    std::shared_ptr<DropButtonCell> m_dropCell = std::make_shared<DropButtonCell>();
};
