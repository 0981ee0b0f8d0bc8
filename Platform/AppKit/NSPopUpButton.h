#pragma once

#include "Platform/AppKit/NSControl.h"
#include "Platform/AppKit/NSMenu.h"

#include <memory>
#include <string>
#include <vector>

class QComboBox;

// A pop-up button over QComboBox whose entries are the items of its menu. Choosing an entry
// selects it, sends the item's own action when it has one, then the button's action.
// Indexes outside the items select nothing (-1).
class NSPopUpButton : public NSControl {
public:
    explicit NSPopUpButton(QWidget* parent = nullptr);
    explicit NSPopUpButton(CGRect frame);
    ~NSPopUpButton() override;

    std::string className() const override { return "NSPopUpButton"; }

    NSMenu* menu() const { return m_menu.get(); }

    void addItemWithTitle(const std::string& title);
    void addItemsWithTitles(const std::vector<std::string>& titles);
    void insertItemWithTitle(const std::string& title, NSInteger index);
    void removeItemAtIndex(NSInteger index);
    void removeAllItems();
    NSInteger numberOfItems() const { return m_menu->numberOfItems(); }
    NSMenuItem* itemAtIndex(NSInteger index) const { return m_menu->itemAtIndex(index); }
    NSMenuItem* lastItem() const { return m_menu->itemAtIndex(numberOfItems() - 1); }
    std::vector<std::string> itemTitles() const;
    NSInteger indexOfItemWithTitle(const std::string& title) const { return m_menu->indexOfItemWithTitle(title); }
    NSInteger indexOfItemWithTag(NSInteger tag) const { return m_menu->indexOfItemWithTag(tag); }

    NSInteger indexOfSelectedItem() const;
    NSMenuItem* selectedItem() const { return itemAtIndex(indexOfSelectedItem()); }
    std::string titleOfSelectedItem() const;
    void selectItemAtIndex(NSInteger index);
    void selectItemWithTitle(const std::string& title) { selectItemAtIndex(indexOfItemWithTitle(title)); }
    // Answers whether an item has the tag.
    bool selectItemWithTag(NSInteger tag);

    // The selected index, as the platform's pop-up answers objectValue.
    NSObjectValue objectValue() const override { return NSObjectValue(indexOfSelectedItem()); }
    void setObjectValue(const NSObjectValue& value) override;

    // What choosing an entry does.
    void chooseItemAtIndex(NSInteger index);

    QComboBox* qComboBox() const { return m_comboBox; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void enabledDidChange() override;

private:
    void setUp();
    void showItems();

    std::shared_ptr<NSMenu> m_menu;
    NSInteger m_selected = -1;
    QComboBox* m_comboBox = nullptr;
    bool m_showing = false;
};
