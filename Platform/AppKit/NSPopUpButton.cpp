/*
 * Keeps a menu as the source of the entries and a combo box as its picture. Each change to the
 * entries or the selection updates the menu or m_selected first, then calls showItems, which
 * refills the combo box and reports the value change. A user's choice comes the other way, from
 * the combo box's activated signal into chooseItemAtIndex.
 */
#include "Platform/AppKit/NSPopUpButton.h"

#include "Platform/AppKit/NSApplication.h"

#include <QComboBox>
#include <QResizeEvent>

NSPopUpButton::NSPopUpButton(QWidget* parent) : NSControl(parent)
{
    setUp();
}

NSPopUpButton::NSPopUpButton(CGRect frame) : NSControl(frame)
{
    setUp();
}

NSPopUpButton::~NSPopUpButton() = default;

void NSPopUpButton::setUp()
{
    m_menu = std::make_shared<NSMenu>();
    // The entries act through this button, not as menu items of their own.
    m_menu->setAutoenablesItems(false);
    m_comboBox = new QComboBox(this);
    m_comboBox->setGeometry(rect());
    QObject::connect(m_comboBox, &QComboBox::activated, m_comboBox, [this](int index) {
        if (!m_showing)
            chooseItemAtIndex(index);
    });
}

void NSPopUpButton::resizeEvent(QResizeEvent* event)
{
    NSControl::resizeEvent(event);
    m_comboBox->setGeometry(rect());
}

void NSPopUpButton::enabledDidChange()
{
    m_comboBox->setEnabled(isEnabled());
    NSControl::enabledDidChange();
}

void NSPopUpButton::addItemWithTitle(const std::string& title)
{
    insertItemWithTitle(title, numberOfItems());
}

void NSPopUpButton::addItemsWithTitles(const std::vector<std::string>& titles)
{
    for (const auto& title : titles)
        addItemWithTitle(title);
}

// The index counts positions before the removal, so it drops by one when the old entry stood ahead
// of it. With A, B, C, adding A again asks for index 3; A leaves 0, the index becomes 2 and the
// result is B, C, A.
void NSPopUpButton::insertItemWithTitle(const std::string& title, NSInteger index)
{
    // As the platform's pop-up: a title already there is removed first, titles stay unique.
    if (const NSInteger existing = indexOfItemWithTitle(title); existing >= 0) {
        removeItemAtIndex(existing);
        if (existing < index)
            --index;
    }
    m_menu->insertItem(std::make_shared<NSMenuItem>(title), index);
    // With nothing selected the first entry becomes selected. Otherwise the selection follows its
    // entry: inserting at 1 while 1 is selected moves it to 2.
    if (m_selected < 0)
        m_selected = 0;
    else if (index <= m_selected)
        ++m_selected;
    showItems();
}

void NSPopUpButton::removeItemAtIndex(NSInteger index)
{
    if (index < 0 || index >= numberOfItems())
        return;
    m_menu->removeItemAtIndex(index);
    // Removing an entry ahead of the selection shifts it down. Removing the selected one leaves
    // the index on the next entry, or on the new last one: of three with 2 selected, removing 2
    // selects 1.
    if (index < m_selected || m_selected >= numberOfItems())
        --m_selected;
    if (m_selected < 0 && numberOfItems() > 0)
        m_selected = 0;
    showItems();
}

void NSPopUpButton::removeAllItems()
{
    m_menu->removeAllItems();
    m_selected = -1;
    showItems();
}

std::vector<std::string> NSPopUpButton::itemTitles() const
{
    std::vector<std::string> titles;
    for (const auto& item : m_menu->itemArray())
        titles.push_back(item->title());
    return titles;
}

NSInteger NSPopUpButton::indexOfSelectedItem() const
{
    // The range is checked again because menu() hands out the menu, whose count can change without
    // m_selected.
    return m_selected >= 0 && m_selected < numberOfItems() ? m_selected : -1;
}

std::string NSPopUpButton::titleOfSelectedItem() const
{
    const NSMenuItem* item = selectedItem();
    return item ? item->title() : std::string();
}

void NSPopUpButton::selectItemAtIndex(NSInteger index)
{
    m_selected = index >= 0 && index < numberOfItems() ? index : -1;
    showItems();
}

bool NSPopUpButton::selectItemWithTag(NSInteger tag)
{
    const NSInteger index = indexOfItemWithTag(tag);
    // An unknown tag keeps the selection, whereas an unknown title clears it.
    if (index < 0)
        return false;
    selectItemAtIndex(index);
    return true;
}

void NSPopUpButton::setObjectValue(const NSObjectValue& value)
{
    // A number is taken as an index and a string as a title; other values change nothing.
    if (const NSNumber* number = value.number())
        selectItemAtIndex(number->integerValue());
    else if (const std::string* title = value.string())
        selectItemWithTitle(*title);
}

void NSPopUpButton::chooseItemAtIndex(NSInteger index)
{
    NSMenuItem* item = itemAtIndex(index);
    if (!item || !isEnabled())
        return;
    // Selecting comes first so that both actions, the item's and then the button's, see the new
    // selection.
    selectItemAtIndex(index);
    if (!item->action().empty() && NSApp())
        NSApp()->sendAction(item->action(), item->target(), item);
    userDidChangeValue();
}

void NSPopUpButton::showItems()
{
    // While this is set, the activated handler ignores the combo box, so refilling it is not taken
    // for a choice.
    m_showing = true;
    m_comboBox->clear();
    for (const auto& item : m_menu->itemArray())
        m_comboBox->addItem(QString::fromStdString(item->title()));
    // QComboBox makes the first entry added to an empty box current, so the index is set after
    // filling; -1 shows no entry.
    m_comboBox->setCurrentIndex(int(indexOfSelectedItem()));
    m_showing = false;
    NSControl::objectValueDidChange();
}
