#pragma once

#include "Platform/AppKit/NSControlStateValue.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSUserInterfaceValidations.h"
#include "Platform/Foundation/NSObjectValue.h"

#include <memory>
#include <string>

class NSMenu;
class QAction;

// One entry of a menu, shown by a QAction: a title, the action it sends by name and its
// target (none: the responder chain), a tag, a key equivalent, a represented object, a state
// (a check mark) and possibly a submenu.
//
// Key equivalents are the platform's: one character, upper case implying Shift, with the
// modifier mask (Command by default, which is Control here). Before an item's action is sent,
// from the menu or from its key equivalent, the item is validated through the responder chain
// (NSApplication::validateItem) when its menu autoenables items.
class NSMenuItem : public NSObject, public NSValidatedUserInterfaceItem {
public:
    explicit NSMenuItem(std::string title = "", std::string action = "", std::string keyEquivalent = "");
    ~NSMenuItem() override;
    NSMenuItem(const NSMenuItem&) = delete;
    NSMenuItem& operator=(const NSMenuItem&) = delete;

    static std::shared_ptr<NSMenuItem> separatorItem();
    bool isSeparatorItem() const { return m_separator; }

    std::string className() const override { return "NSMenuItem"; }

    const std::string& title() const { return m_title; }
    void setTitle(const std::string& title);

    std::string action() const override { return m_action; }
    void setAction(const std::string& action) { m_action = action; }
    // Held weakly; nullptr sends the action along the responder chain.
    NSObject* target() const { return m_target.get(); }
    void setTarget(NSObject* target) { m_target.reset(target); }

    NSInteger tag() const override { return m_tag; }
    void setTag(NSInteger tag) { m_tag = tag; }

    const std::string& keyEquivalent() const { return m_keyEquivalent; }
    void setKeyEquivalent(const std::string& keyEquivalent);
    NSEventModifierFlags keyEquivalentModifierMask() const { return m_keyMask; }
    void setKeyEquivalentModifierMask(NSEventModifierFlags mask);

    const NSObjectValue& representedObject() const { return m_representedObject; }
    void setRepresentedObject(NSObjectValue object) { m_representedObject = std::move(object); }

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    NSControlStateValue state() const { return m_state; }
    void setState(NSControlStateValue state);
    const std::string& toolTip() const { return m_toolTip; }
    void setToolTip(const std::string& toolTip);

    // The submenu shown by this item; the item keeps it alive.
    NSMenu* submenu() const { return m_submenu.get(); }
    void setSubmenu(std::shared_ptr<NSMenu> submenu);
    bool hasSubmenu() const { return m_submenu != nullptr; }

    // The menu this item is in; nullptr when it is in none.
    NSMenu* menu() const { return m_menu; }

    NSMenuItem* asMenuItem() override { return this; }

    // Validates the item as its menu would (see NSMenu::update) and sends its action when it
    // is valid; answers whether the action was performed. What a click and a key equivalent do.
    bool performAction();

    // The Qt action that shows this item.
    QAction* qAction() const;

private:
    friend class NSMenu;
    class ItemAction;
    struct SeparatorTag {};
    explicit NSMenuItem(SeparatorTag);
    void syncShortcut();
    void syncEnabled();
    void syncState();

    std::string m_title;
    std::string m_action;
    NSWeak<NSObject> m_target;
    NSInteger m_tag = 0;
    std::string m_keyEquivalent;
    NSEventModifierFlags m_keyMask = NSEventModifierFlagCommand;
    NSObjectValue m_representedObject;
    bool m_enabled = true;
    bool m_hidden = false;
    bool m_separator = false;
    NSControlStateValue m_state = NSControlStateValueOff;
    std::string m_toolTip;
    std::shared_ptr<NSMenu> m_submenu;
    NSMenu* m_menu = nullptr;
    std::unique_ptr<ItemAction> m_qAction;
};
