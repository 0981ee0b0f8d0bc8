/*
 * Wraps a QLineEdit and keeps its text in step with the control's value. The line edit's modified
 * flag marks text that was typed but not yet taken: commit runs it through the formatter, stores
 * the result and reports the change, or puts the old value back on refusal. Values set in code
 * reach the line edit through objectValueDidChange. The appearance setters store their field and
 * call applyLook, which works out the whole look again.
 */
#include "Platform/AppKit/NSTextField.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/CoreGraphics/QtBridge.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QResizeEvent>

NSTextField::NSTextField(QWidget* parent) : NSControl(parent)
{
    setUp();
}

NSTextField::NSTextField(CGRect frame) : NSControl(frame)
{
    setUp();
}

NSTextField::~NSTextField() = default;

// Returned as a plain pointer that is not kept here, so freeing it falls to the caller or to the
// Qt parent it is put in.
NSTextField* NSTextField::labelWithString(const std::string& text)
{
    auto* label = new NSTextField(CGRectMake(0, 0, 100, 17));
    label->setBezeled(false);
    label->setDrawsBackground(false);
    label->setEditable(false);
    label->setSelectable(false);
    label->setStringValue(text);
    return label;
}

void NSTextField::setUp()
{
    m_lineEdit = new QLineEdit(this);
    m_lineEdit->setGeometry(rect());
    // Return commits even if the text is unchanged, whereas leaving the field commits only
    // modified text.
    QObject::connect(m_lineEdit, &QLineEdit::returnPressed, m_lineEdit, [this] { commit(true); });
    QObject::connect(m_lineEdit, &QLineEdit::editingFinished, m_lineEdit, [this] {
        // Return also ends editing: it has been taken already.
        if (m_lineEdit->isModified())
            commit(false);
    });
    applyLook();
    NSControl::setObjectValue(NSObjectValue(std::string()));
}

void NSTextField::resizeEvent(QResizeEvent* event)
{
    NSControl::resizeEvent(event);
    m_lineEdit->setGeometry(rect());
}

// Text still being typed is returned as a plain string, without the formatter; the parsed value is
// available only after commit.
NSObjectValue NSTextField::objectValue() const
{
    if (m_lineEdit->isModified())
        return NSObjectValue(m_lineEdit->text().toStdString());
    return NSControl::objectValue();
}

// Shows the stored value and throws away any text that was typed but not committed.
void NSTextField::objectValueDidChange()
{
    m_lineEdit->setText(QString::fromStdString(NSControl::stringValue()));
    m_lineEdit->setModified(false);
    NSControl::objectValueDidChange();
}

bool NSTextField::takeTypedText(const std::string& text, bool pressedReturn)
{
    m_lineEdit->setText(QString::fromStdString(text));
    // Set after setText, which clears the flag in Qt.
    m_lineEdit->setModified(true);
    return commit(pressedReturn);
}

bool NSTextField::commit(bool pressedReturn)
{
    const std::string text = m_lineEdit->text().toStdString();
    // Cleared before anything is reported, so that objectValue() gives the stored value from then
    // on and the editingFinished that follows Return doesn't commit a second time.
    m_lineEdit->setModified(false);
    NSObjectValue value(text);
    if (formatter()) {
        std::string error;
        auto parsed = formatter()->getObjectValue(text, &error);
        if (!parsed) {
            // Refused: the field shows its value again, as the platform's does after its error.
            objectValueDidChange();
            if (NSApp())
                NSApp()->beep();
            return false;
        }
        value = std::move(*parsed);
    }
    NSControl::setObjectValue(value);
    // The argument is true for Return; for other ends of editing it is true only with
    // m_sendsOnEndEditing set.
    userDidChangeValue(pressedReturn || m_sendsOnEndEditing);
    return true;
}

void NSTextField::setEditable(bool editable)
{
    m_editable = editable;
    // Editable text must be selectable, or the line edit would get neither focus nor mouse events.
    // Turning editing off leaves selection as it was.
    if (editable)
        m_selectable = true;
    applyLook();
}

void NSTextField::setSelectable(bool selectable)
{
    m_selectable = selectable;
    applyLook();
}

void NSTextField::setBezeled(bool bezeled)
{
    m_bezeled = bezeled;
    applyLook();
}

void NSTextField::setBordered(bool bordered)
{
    m_bordered = bordered;
    applyLook();
}

void NSTextField::setDrawsBackground(bool draws)
{
    m_drawsBackground = draws;
    applyLook();
}

void NSTextField::setTextColor(NSColorRef color)
{
    m_textColor = std::move(color);
    applyLook();
}

void NSTextField::setBackgroundColor(NSColorRef color)
{
    m_backgroundColor = std::move(color);
    applyLook();
}

void NSTextField::setAlignment(NSTextAlignment alignment)
{
    m_alignment = alignment;
    applyLook();
}

void NSTextField::setPlaceholderString(const std::string& placeholder)
{
    m_placeholder = placeholder;
    m_lineEdit->setPlaceholderText(QString::fromStdString(placeholder));
}

// Reads all the look fields each time, so the setters can be called in any order.
void NSTextField::applyLook()
{
    m_lineEdit->setReadOnly(!m_editable);
    m_lineEdit->setFrame(m_bezeled || m_bordered);
    // Without selection the line edit takes no focus and lets mouse events through to this control
    // beneath it.
    m_lineEdit->setFocusPolicy(m_selectable ? Qt::StrongFocus : Qt::NoFocus);
    if (!m_selectable)
        m_lineEdit->setAttribute(Qt::WA_TransparentForMouseEvents);
    else
        m_lineEdit->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    Qt::Alignment alignment = Qt::AlignVCenter;
    switch (m_alignment) {
    case NSTextAlignment::Right: alignment |= Qt::AlignRight; break;
    case NSTextAlignment::Center: alignment |= Qt::AlignHCenter; break;
    case NSTextAlignment::Justified: alignment |= Qt::AlignJustify; break;
    case NSTextAlignment::Left:
    case NSTextAlignment::Natural: alignment |= Qt::AlignLeft; break;
    }
    m_lineEdit->setAlignment(alignment);
    QPalette palette = m_lineEdit->palette();
    if (m_textColor)
        palette.setColor(QPalette::Text, QtBridge::toQColor(*m_textColor->CGColor()));
    // Not drawing the background wins over a set colour; with neither, the application's base
    // colour is used.
    const QColor background = !m_drawsBackground ? QColor(Qt::transparent)
        : m_backgroundColor                      ? QtBridge::toQColor(*m_backgroundColor->CGColor())
                                                 : QApplication::palette().color(QPalette::Base);
    palette.setColor(QPalette::Base, background);
    m_lineEdit->setPalette(palette);
}
