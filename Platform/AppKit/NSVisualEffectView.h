#pragma once

#include "Platform/AppKit/NSView.h"

enum class NSVisualEffectMaterial : NSInteger {
    AppearanceBased = 0,
    Light = 1,
    Dark = 2,
    Titlebar = 3,
};

// A view whose background is a material: the desktop cannot blur what lies behind a window, so
// the material is its plain colour (light or dark grey), and a dark material gives what it holds
// the dark appearance.
class NSVisualEffectView : public NSView {
public:
    explicit NSVisualEffectView(QWidget* parent = nullptr);
    explicit NSVisualEffectView(CGRect frame);

    std::string className() const override { return "NSVisualEffectView"; }

    NSVisualEffectMaterial material() const { return m_material; }
    void setMaterial(NSVisualEffectMaterial material);

    void drawRect(CGRect dirtyRect) override;

private:
    NSVisualEffectMaterial m_material = NSVisualEffectMaterial::AppearanceBased;
};
