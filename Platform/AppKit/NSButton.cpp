/*
 * Drives a Qt button from the members kept here: m_state, the titles, the images and m_pressed are
 * the source, and showState copies them into whichever widget makeQtButton built. Changing the
 * type replaces that widget but keeps the members. Mouse events go to the view itself; a finished
 * click ends in performClick, which steps the state if the type keeps one and then reports the
 * change. setState does not redraw by itself: the redraw is in objectValueDidChange.
 */
#include "Platform/AppKit/NSButton.h"

#include "Platform/CoreGraphics/QtBridge.h"

#include <QCheckBox>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>

namespace {

QIcon iconOf(const CGImageRef& image)
{
    return image ? QIcon(QPixmap::fromImage(QtBridge::toQImage(*image))) : QIcon();
}

} // namespace

NSButton::NSButton(QWidget* parent) : NSControl(parent)
{
    setUp();
}

NSButton::NSButton(CGRect frame) : NSControl(frame)
{
    setUp();
}

NSButton::~NSButton() = default;

void NSButton::setUp()
{
    m_cell = std::make_shared<NSButtonCell>();
    m_cell->setControlView(this);
    makeQtButton();
}

void NSButton::makeQtButton()
{
    // The old widget goes first, since m_button is about to be overwritten; on the first call it
    // is null and the delete does nothing. A pointer taken earlier from qButton() dangles after
    // this.
    delete m_button;
    switch (m_type) {
    case NSButtonType::Switch: {
        auto* box = new QCheckBox(this);
        box->setTristate(m_allowsMixedState);
        m_button = box;
        break;
    }
    case NSButtonType::Radio: m_button = new QRadioButton(this); break;
    default: {
        auto* push = new QPushButton(this);
        push->setFlat(!m_bordered);
        m_button = push;
        break;
    }
    }
    // The button view takes the mouse; the Qt button only draws.
    m_button->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_button->setFocusPolicy(Qt::NoFocus);
    // Qt makes radio buttons auto-exclusive by default; this is switched off so that m_state alone
    // decides what is checked.
    m_button->setAutoExclusive(false);
    m_button->setGeometry(rect());
    m_button->setEnabled(isEnabled());
    m_button->show();
    showState();
}

void NSButton::resizeEvent(QResizeEvent* event)
{
    NSControl::resizeEvent(event);
    m_button->setGeometry(rect());
}

void NSButton::setButtonType(NSButtonType type)
{
    m_type = type;
    makeQtButton();
}

bool NSButton::keepsState() const
{
    switch (m_type) {
    case NSButtonType::PushOnPushOff:
    case NSButtonType::Toggle:
    case NSButtonType::Switch:
    case NSButtonType::Radio:
    case NSButtonType::OnOff: return true;
    default: return false;
    }
}

void NSButton::setTitle(const std::string& title)
{
    m_title = title;
    m_titleIsPlaceholder = false;
    showState();
}

void NSButton::setAlternateTitle(const std::string& title)
{
    m_alternateTitle = title;
    showState();
}

void NSButton::setImage(CGImageRef image)
{
    m_image = std::move(image);
    // The placeholder must go before the position is chosen: an untouched button then has an empty
    // title and becomes ImageOnly, while one titled "Save" becomes ImageLeft.
    if (m_image && m_titleIsPlaceholder) {
        m_title.clear();
        m_titleIsPlaceholder = false;
    }
    if (m_image && m_imagePosition == NSCellImagePosition::NoImage)
        m_imagePosition = m_title.empty() ? NSCellImagePosition::ImageOnly : NSCellImagePosition::ImageLeft;
    showState();
}

void NSButton::setAlternateImage(CGImageRef image)
{
    m_alternateImage = std::move(image);
    showState();
}

void NSButton::setImagePosition(NSCellImagePosition position)
{
    m_imagePosition = position;
    showState();
}

void NSButton::setBordered(bool bordered)
{
    m_bordered = bordered;
    // Only push buttons have a flat look; for the others m_bordered is kept and applied if
    // makeQtButton later builds one.
    if (auto* push = qobject_cast<QPushButton*>(m_button))
        push->setFlat(!bordered);
}

void NSButton::setState(NSControlStateValue state)
{
    // Other numbers are folded into the known states: 5 becomes on, and a negative becomes mixed
    // or, when that is not allowed, on.
    if (state < 0)
        state = m_allowsMixedState ? NSControlStateValueMixed : NSControlStateValueOn;
    else if (state > 0)
        state = NSControlStateValueOn;
    m_state = state;
    NSControl::setObjectValue(NSObjectValue(NSInteger(state)));
}

NSControlStateValue NSButton::nextState() const
{
    if (m_state == NSControlStateValueOn)
        return NSControlStateValueOff;
    if (m_state == NSControlStateValueOff)
        return m_allowsMixedState ? NSControlStateValueMixed : NSControlStateValueOn;
    return NSControlStateValueOn;
}

void NSButton::setNextState()
{
    setState(nextState());
}

void NSButton::objectValueDidChange()
{
    // Values set from code or a binding arrive as the state's number.
    const NSObjectValue value = NSControl::objectValue();
    // A value that holds no number leaves m_state as it was.
    if (const NSNumber* number = value.number()) {
        const NSInteger n = number->integerValue();
        m_state = n < 0 ? (m_allowsMixedState ? NSControlStateValueMixed : NSControlStateValueOn)
            : n > 0     ? NSControlStateValueOn
                        : NSControlStateValueOff;
    }
    showState();
    NSControl::objectValueDidChange();
}

void NSButton::enabledDidChange()
{
    m_button->setEnabled(isEnabled());
    NSControl::enabledDidChange();
}

void NSButton::showState()
{
    if (!m_button)
        return;
    const bool on = m_state == NSControlStateValueOn;
    const bool useAlternate = on || (m_pressed && m_type == NSButtonType::MomentaryChange);
    const std::string& title = useAlternate && !m_alternateTitle.empty() ? m_alternateTitle : m_title;
    const CGImageRef& image = useAlternate && m_alternateImage ? m_alternateImage : m_image;
    // ImageOnly without an image falls back to the title.
    const bool showsTitle = m_imagePosition != NSCellImagePosition::ImageOnly || !image;
    m_button->setText(showsTitle ? QString::fromStdString(title) : QString());
    m_button->setIcon(m_imagePosition == NSCellImagePosition::NoImage ? QIcon() : iconOf(image));
    // Each side is limited separately: a 64 by 32 image in a 40 by 40 button gets 40 by 32.
    if (image)
        m_button->setIconSize(QSize(int(image->width()), int(image->height())).boundedTo(size()));
    if (auto* box = qobject_cast<QCheckBox*>(m_button)) {
        // setAllowsMixedState only stores its flag, so the check box picks it up at the next
        // redraw.
        box->setTristate(m_allowsMixedState);
        box->setCheckState(m_state == NSControlStateValueMixed ? Qt::PartiallyChecked
                               : on                            ? Qt::Checked
                                                               : Qt::Unchecked);
    } else {
        // Checkable comes first because Qt ignores setChecked on a button that is not checkable.
        m_button->setCheckable(keepsState());
        m_button->setChecked(on);
    }
    m_button->setDown(m_pressed && m_type != NSButtonType::MomentaryChange);
}

void NSButton::performClick(NSObject*)
{
    if (!isEnabled())
        return;
    // The state steps before the change is reported, so whoever handles it reads the new one.
    if (keepsState())
        setNextState();
    userDidChangeValue();
}

void NSButton::mouseDown(const NSEvent& event)
{
    if (!isEnabled())
        return;
    // Acting at the press leaves m_pressed false, so the release that follows does not click
    // again.
    if (sendsActionOnEvent(NSEventType::LeftMouseDown)) {
        performClick();
        (void)event;
        return;
    }
    m_pressed = true;
    showState();
}

void NSButton::mouseUp(const NSEvent& event)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    showState();
    // A release outside the button cancels the click.
    const CGPoint point = event.locationInView(this);
    if (CGRectContainsPoint(bounds(), point))
        performClick();
}
