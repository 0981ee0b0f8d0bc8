#include "OrbelAppKit/Core/Sources/Extensions/NSMenu+Extension.h"

void addSeparatorItem(NSMenu& menu)
{
    menu.addItem(NSMenuItem::separatorItem());
}

NSMenuItem* addItemWithTitle(NSMenu& menu, const std::string& title, const std::string& action)
{
    return menu.addItemWithTitle(title, action, "");
}
