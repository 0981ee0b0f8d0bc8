#pragma once

#include "Platform/AppKit/NSView.h"

#include <QPointer>

class GridView;

// The view behind the scroll view's contents of a grid: it covers the scroll view, paints the
// grid's background for the visible part, and hands clicks and drops to the grid, so that the
// space around the grid behaves as empty space of the grid. It never keeps the grid alive.
class GridBackView : public NSView {
public:
    explicit GridBackView(GridView* gridView);
    explicit GridBackView(CGRect frame);
    explicit GridBackView(QWidget* parent = nullptr);

    std::string className() const override { return "GridBackView"; }

    virtual GridView* gridView() const;
    virtual void setGridView(GridView* gridView);
    bool isFlipped() const override { return true; }

    virtual void clipViewBoundsDidChange();
    virtual void scrollViewFrameDidChange();

    void drawRect(CGRect dirtyRect) override;
    void mouseDown(const NSEvent& event) override;
    void mouseUp(const NSEvent& event) override;
    void rightMouseDown(const NSEvent& event) override;
    bool prepareForDragOperation(const NSDraggingInfo& info) override;
    NSDragOperation draggingEntered(const NSDraggingInfo& info) override;
    bool performDragOperation(const NSDraggingInfo& info) override;
    void draggingExited(const NSDraggingInfo* info) override;

private:
    QPointer<GridView> m_gridView;
};
