/*
 * Gives text fields the look and behaviour of labels; new fields and existing ones go through the
 * same makeLabel.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSTextField+Extension.h"

NSTextField* NSTextFieldMakeLabel(CGRect frame)
{
    auto* field = new NSTextField(frame);
    makeLabel(*field);
    return field;
}

void makeLabel(NSTextField& field)
{
    field.setBezeled(false);
    field.setDrawsBackground(false);
    field.setEditable(false);
    field.setSelectable(false);
}
