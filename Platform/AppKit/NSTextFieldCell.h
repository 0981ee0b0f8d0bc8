#pragma once

#include "Platform/AppKit/NSCell.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/Foundation/NSObjectValue.h"

// A cell that shows a text: what a cell-based table hands its delegate before drawing each
// cell, so that the delegate can change how it looks.
class NSTextFieldCell : public NSCell {
public:
    std::string className() const override { return "NSTextFieldCell"; }

    const NSObjectValue& objectValue() const { return m_objectValue; }
    void setObjectValue(NSObjectValue value) { m_objectValue = std::move(value); }
    // nullptr: the table's own text colour.
    const NSColorRef& textColor() const { return m_textColor; }
    void setTextColor(NSColorRef color) { m_textColor = std::move(color); }

private:
    NSObjectValue m_objectValue;
    NSColorRef m_textColor;
};
