#pragma once

#include "Platform/AppKit/NSMenu.h"

#include <string>

// Appends the platform's separator item.
void addSeparatorItem(NSMenu& menu);

// Appends an item with the title and action and no key equivalent; answers it.
NSMenuItem* addItemWithTitle(NSMenu& menu, const std::string& title, const std::string& action);
