#pragma once

#include "Platform/Foundation/NSObject.h"
#include "Platform/Foundation/NSSortDescriptor.h"
#include "Platform/CoreGraphics/CGGeometry.h"

#include <optional>
#include <string>

class NSTableView;

// A column of a table, found by its identifier; its header shows the title. A column with a
// sort descriptor prototype sorts the table (through its data source) when its header is
// clicked.
class NSTableColumn : public NSObject {
public:
    explicit NSTableColumn(std::string identifier) : m_identifier(std::move(identifier)) {}

    std::string className() const override { return "NSTableColumn"; }

    const std::string& identifier() const { return m_identifier; }
    const std::string& title() const { return m_title; }
    void setTitle(const std::string& title);
    CGFloat width() const { return m_width; }
    void setWidth(CGFloat width);
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable) { m_editable = editable; }
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    const std::optional<NSSortDescriptor>& sortDescriptorPrototype() const { return m_sortPrototype; }
    void setSortDescriptorPrototype(std::optional<NSSortDescriptor> prototype)
    {
        m_sortPrototype = std::move(prototype);
    }

    // The table the column is in; nullptr when in none.
    NSTableView* tableView() const { return m_tableView; }

private:
    friend class NSTableView;
    std::string m_identifier;
    std::string m_title;
    CGFloat m_width = 100;
    bool m_editable = true;
    bool m_hidden = false;
    std::optional<NSSortDescriptor> m_sortPrototype;
    NSTableView* m_tableView = nullptr;
};
