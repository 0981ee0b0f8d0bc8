#pragma once

#include "Platform/AppKit/NSControl.h"

#include <string>
#include <vector>

class QButtonGroup;
class QRadioButton;

// A column of radio buttons that act as one control: exactly one row is selected (none while
// the matrix has no rows), a click selects its row and sends the matrix's action. Rows are laid
// out top to bottom in equal heights.
class NSMatrix : public NSControl {
public:
    explicit NSMatrix(QWidget* parent = nullptr);
    explicit NSMatrix(CGRect frame);
    ~NSMatrix() override;

    std::string className() const override { return "NSMatrix"; }

    // Appends a radio button; the first row added is selected.
    void addRowWithTitle(const std::string& title);
    NSInteger numberOfRows() const { return NSInteger(m_buttons.size()); }
    NSInteger numberOfColumns() const { return m_buttons.empty() ? 0 : 1; }
    std::string titleOfRow(NSInteger row) const;

    // -1 while there are no rows.
    NSInteger selectedRow() const { return m_selectedRow; }
    NSInteger selectedColumn() const { return m_selectedRow < 0 ? -1 : 0; }
    // A cell outside the matrix changes nothing. Sends no action.
    void selectCellAtRow(NSInteger row, NSInteger column);

    // What a user's click on the row does: selects it and sends the action.
    void chooseRow(NSInteger row);

    // The selected row, as the matrix's value.
    NSObjectValue objectValue() const override { return NSObjectValue(m_selectedRow); }
    void setObjectValue(const NSObjectValue& value) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void enabledDidChange() override;

private:
    void setUp();
    void layoutRows();
    void showSelection();

    std::vector<QRadioButton*> m_buttons;
    QButtonGroup* m_group = nullptr;
    NSInteger m_selectedRow = -1;
};
