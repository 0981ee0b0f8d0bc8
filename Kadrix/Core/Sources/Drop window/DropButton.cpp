#include "Kadrix/Core/Sources/Drop window/DropButton.h"

#include <QAbstractButton>

DropButton::DropButton(QWidget* parent) : NSButton(parent)
{
    setUp();
}

DropButton::DropButton(CGRect frame) : NSButton(frame)
{
    setUp();
}

void DropButton::setUp()
{
    m_dropCell->setControlView(this);
    // The Qt button keeps the state and the press; the cell draws.
    qButton()->hide();
    setCursor(Qt::PointingHandCursor);
}

void DropButton::syncHighlight()
{
    const bool pressed = qButton()->isDown();
    if (pressed != m_dropCell->isHighlighted()) {
        m_dropCell->setHighlighted(pressed);
        setNeedsDisplay(true);
    }
}

void DropButton::mouseDown(const NSEvent& event)
{
    NSButton::mouseDown(event);
    syncHighlight();
}

void DropButton::mouseUp(const NSEvent& event)
{
    NSButton::mouseUp(event);
    syncHighlight();
}

void DropButton::drawRect(CGRect)
{
    m_dropCell->drawBezelWithFrame(bounds(), this);
    // The cell places its title 3 points inside the frame it is given, from the top as the
    // platform's buttons count it: a frame inset by 3 on both edges keeps the title centred
    // whichever way the view's y axis points.
    m_dropCell->drawTitle(NSAttributedString(title()), CGRectInset(bounds(), 0, 3), this);
}
