#pragma once

#include "Platform/AppKit/NSUserInterfaceValidations.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Foundation/NSObject.h"

#include <QPointer>

#include <memory>
#include <string>

class NSToolbar;

class QAction;

inline constexpr const char* NSToolbarFlexibleSpaceItemIdentifier = "NSToolbarFlexibleSpaceItem";
inline constexpr const char* NSToolbarSpaceItemIdentifier = "NSToolbarSpaceItem";
inline constexpr const char* NSToolbarSeparatorItemIdentifier = "NSToolbarSeparatorItem";

// One item of a toolbar: an image and a label that send an action when clicked, or a view of
// its own (a segmented control...).
class NSToolbarItem : public NSObject, public NSValidatedUserInterfaceItem {
public:
    explicit NSToolbarItem(std::string itemIdentifier);
    ~NSToolbarItem() override;

    std::string className() const override { return "NSToolbarItem"; }

    const std::string& itemIdentifier() const { return m_identifier; }
    const std::string& label() const { return m_label; }
    void setLabel(const std::string& label);
    const std::string& paletteLabel() const { return m_paletteLabel; }
    void setPaletteLabel(const std::string& label) { m_paletteLabel = label; }
    const std::string& toolTip() const { return m_toolTip; }
    void setToolTip(const std::string& toolTip);
    const CGImageRef& image() const { return m_image; }
    void setImage(CGImageRef image);
    NSObject* target() const { return m_target.get(); }
    void setTarget(NSObject* target) { m_target.reset(target); }
    std::string action() const override { return m_action; }
    void setAction(const std::string& action) { m_action = action; }
    NSInteger tag() const override { return m_tag; }
    void setTag(NSInteger tag) { m_tag = tag; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // A view shown instead of the image and label; the item's toolbar shows it.
    NSView* view() const { return m_view.data(); }
    void setView(NSView* view);

    NSToolbar* toolbar() const { return m_toolbar; }

    // What a click does: sends the action from the item (its toolbar selects it first when
    // it is selectable).
    void performClick();

    QAction* qAction() const { return m_qAction.get(); }

private:
    friend class NSToolbar;
    std::string m_identifier;
    std::string m_label;
    std::string m_paletteLabel;
    std::string m_toolTip;
    CGImageRef m_image;
    NSWeak<NSObject> m_target;
    std::string m_action;
    NSInteger m_tag = 0;
    bool m_enabled = true;
    QPointer<NSView> m_view;
    NSToolbar* m_toolbar = nullptr;
    std::unique_ptr<QAction> m_qAction;
};
