#pragma once

#include "Platform/AppKit/NSUserInterfaceValidations.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

class NSObject;

// An object that performs actions sent by name: the stand-in for the runtime's
// respondsToSelector/performSelector with the target-action pattern. Responders, documents,
// controllers and the application delegate register the actions they perform, usually in their
// constructor:
//     registerAction("grab:", &Document::grab);
// Names follow the platform's selectors, colon included ("copy:", "performClose:").
//
// Before an action is performed for a menu item or a control, its target is asked whether the
// item may be used now (validateMenuItem for menu items, validateUserInterfaceItem for the
// rest); by default everything is valid.
class NSActionTarget {
public:
    using ActionHandler = std::function<void(NSObject* sender)>;

    NSActionTarget() = default;
    // A copy performs no actions of its own: handlers bound to the original must not follow it.
    NSActionTarget(const NSActionTarget&) {}
    NSActionTarget& operator=(const NSActionTarget&) { return *this; }
    virtual ~NSActionTarget() = default;

    virtual bool respondsToAction(std::string_view action) const;
    // Performs the action when this target has it; answers whether it did. Validation is the
    // caller's business (NSApplication::sendAction validates).
    virtual bool performAction(std::string_view action, NSObject* sender);

    virtual bool validateMenuItem(NSMenuItem& item);
    virtual bool validateUserInterfaceItem(NSValidatedUserInterfaceItem& item);
    // validateMenuItem for menu items, validateUserInterfaceItem for the others.
    bool validateItem(NSValidatedUserInterfaceItem& item);

protected:
    void registerAction(std::string action, ActionHandler handler);
    template <class T>
    void registerAction(std::string action, void (T::*method)(NSObject* sender))
    {
        T* self = static_cast<T*>(this);
        registerAction(std::move(action), [self, method](NSObject* sender) { (self->*method)(sender); });
    }
    void unregisterAction(std::string_view action);

private:
    std::map<std::string, ActionHandler, std::less<>> m_actions;
};
