#pragma once

#include "Platform/Foundation/NSObject.h"

#include <QPointer>

#include <string>

class NSTabView;
class NSView;

// One page of a tab view: a label for its tab and the view shown while it is selected. The item
// owns its view: a view it no longer shows is released (removed from its superview, or deleted
// when it has none).
class NSTabViewItem : public NSObject {
public:
    explicit NSTabViewItem(std::string identifier = "");
    ~NSTabViewItem() override;
    NSTabViewItem(const NSTabViewItem&) = delete;
    NSTabViewItem& operator=(const NSTabViewItem&) = delete;

    std::string className() const override { return "NSTabViewItem"; }

    const std::string& identifier() const { return m_identifier; }
    const std::string& label() const { return m_label; }
    void setLabel(const std::string& label);
    NSView* view() const { return m_view.data(); }
    // In a tab view, the new view takes the old one's place among its subviews.
    void setView(NSView* view);
    NSTabView* tabView() const { return m_tabView; }

private:
    friend class NSTabView;

    std::string m_identifier;
    std::string m_label;
    QPointer<NSView> m_view;
    NSTabView* m_tabView = nullptr;
};
