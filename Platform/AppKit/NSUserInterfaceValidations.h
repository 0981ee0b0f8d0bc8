#pragma once

#include "Platform/Foundation/NSObjCRuntime.h"

#include <string>

class NSMenuItem;

// What a control or menu item tells the target of its action when asking whether it may be
// used now: the action it would send and its tag.
class NSValidatedUserInterfaceItem {
public:
    virtual ~NSValidatedUserInterfaceItem() = default;
    virtual std::string action() const = 0;
    virtual NSInteger tag() const { return 0; }
    // The item as a menu item, so that validation can call validateMenuItem; nullptr for
    // anything else.
    virtual NSMenuItem* asMenuItem() { return nullptr; }
};
