/*
 * Keeps a vector of radio buttons, an exclusive button group and a selected index in step. A
 * button's group id is its index, so a click reaches chooseRow as a row number, which selects
 * through selectCellAtRow and then sends the action. Selection from code stops at selectCellAtRow
 * and sends nothing.
 */
#include "Platform/AppKit/NSMatrix.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QResizeEvent>

NSMatrix::NSMatrix(QWidget* parent) : NSControl(parent)
{
    setUp();
}

NSMatrix::NSMatrix(CGRect frame) : NSControl(frame)
{
    setUp();
}

NSMatrix::~NSMatrix() = default;

void NSMatrix::setUp()
{
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    QObject::connect(m_group, &QButtonGroup::idClicked, m_group, [this](int id) { chooseRow(id); });
}

void NSMatrix::addRowWithTitle(const std::string& title)
{
    auto* button = new QRadioButton(QString::fromStdString(title), this);
    button->setEnabled(isEnabled());
    // The id is the count before the push, so it equals the button's index: the third button gets
    // 2.
    m_group->addButton(button, int(m_buttons.size()));
    m_buttons.push_back(button);
    if (m_selectedRow < 0)
        m_selectedRow = 0;
    layoutRows();
    showSelection();
    button->show();
}

std::string NSMatrix::titleOfRow(NSInteger row) const
{
    if (row < 0 || row >= numberOfRows())
        return {};
    return m_buttons[std::size_t(row)]->text().toStdString();
}

void NSMatrix::selectCellAtRow(NSInteger row, NSInteger column)
{
    if (row < 0 || row >= numberOfRows() || column != 0)
        return;
    m_selectedRow = row;
    showSelection();
}

void NSMatrix::chooseRow(NSInteger row)
{
    if (!isEnabled() || row < 0 || row >= numberOfRows())
        return;
    selectCellAtRow(row, 0);
    sendAction(action(), target());
}

void NSMatrix::setObjectValue(const NSObjectValue& value)
{
    if (const auto number = value.number())
        selectCellAtRow(number->integerValue(), 0);
}

void NSMatrix::showSelection()
{
    // Checking a button in an exclusive group unchecks the previous one. setChecked does not emit
    // idClicked, so this cannot loop back into chooseRow.
    if (m_selectedRow >= 0)
        m_buttons[std::size_t(m_selectedRow)]->setChecked(true);
}

void NSMatrix::layoutRows()
{
    if (m_buttons.empty())
        return;
    // Integer division leaves any remainder below the last row: 100 pixels for 3 rows gives 33
    // each and 1 unused.
    const int rowHeight = height() / int(m_buttons.size());
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setGeometry(0, int(i) * rowHeight, width(), rowHeight);
}

void NSMatrix::resizeEvent(QResizeEvent* event)
{
    NSControl::resizeEvent(event);
    layoutRows();
}

void NSMatrix::enabledDidChange()
{
    for (QRadioButton* button : m_buttons)
        button->setEnabled(isEnabled());
    NSControl::enabledDidChange();
}
