#pragma once

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSControl.h"

class QLineEdit;

enum class NSTextAlignment : NSUInteger {
    Left = 0,
    Right = 1,
    Center = 2,
    Justified = 3,
    Natural = 4,
};

// A text field over QLineEdit: an editable field, or a label when neither editable nor
// selectable. What the user types is taken when they press Return (the action is sent) or
// leave the field: through the formatter when there is one (a text it refuses is undone and
// beeps), then into the value binding.
class NSTextField : public NSControl {
public:
    explicit NSTextField(QWidget* parent = nullptr);
    explicit NSTextField(CGRect frame);
    ~NSTextField() override;

    // A label: not bezeled, no background, neither editable nor selectable.
    static NSTextField* labelWithString(const std::string& text);

    std::string className() const override { return "NSTextField"; }

    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    bool isSelectable() const { return m_selectable; }
    void setSelectable(bool selectable);
    bool isBezeled() const { return m_bezeled; }
    void setBezeled(bool bezeled);
    bool isBordered() const { return m_bordered; }
    void setBordered(bool bordered);
    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool draws);
    const NSColorRef& textColor() const { return m_textColor; }
    void setTextColor(NSColorRef color);
    const NSColorRef& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(NSColorRef color);
    NSTextAlignment alignment() const { return m_alignment; }
    void setAlignment(NSTextAlignment alignment);
    const std::string& placeholderString() const { return m_placeholder; }
    void setPlaceholderString(const std::string& placeholder);
    // Whether leaving the field also sends the action (Return always does).
    bool sendsActionOnEndEditing() const { return m_sendsOnEndEditing; }
    void setSendsActionOnEndEditing(bool sends) { m_sendsOnEndEditing = sends; }

    // While the user edits, the text typed so far; the value otherwise.
    NSObjectValue objectValue() const override;

    // Takes the text as if the user had typed it and pressed Return (or left the field):
    // answers whether it was accepted.
    bool takeTypedText(const std::string& text, bool pressedReturn);

    QLineEdit* qLineEdit() const { return m_lineEdit; }

protected:
    void objectValueDidChange() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setUp();
    void applyLook();
    bool commit(bool pressedReturn);

    bool m_editable = true;
    bool m_selectable = true;
    bool m_bezeled = true;
    bool m_bordered = false;
    bool m_drawsBackground = true;
    bool m_sendsOnEndEditing = false;
    NSColorRef m_textColor;
    NSColorRef m_backgroundColor;
    NSTextAlignment m_alignment = NSTextAlignment::Natural;
    std::string m_placeholder;
    QLineEdit* m_lineEdit = nullptr;
};
