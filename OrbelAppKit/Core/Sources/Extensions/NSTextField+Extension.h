#pragma once

#include "Platform/AppKit/NSTextField.h"

// A label with that frame: not bezeled, no background, neither editable nor selectable. The
// caller (or the superview it is added to) owns it.
NSTextField* NSTextFieldMakeLabel(CGRect frame);
// Gives a field made elsewhere (an interface file) the same label look.
void makeLabel(NSTextField& field);
