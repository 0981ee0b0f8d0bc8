#pragma once

#include "Platform/AppKit/NSView.h"

#include <limits>
#include <optional>
#include <string>

class GridView;

// The base of the views a grid shows, one per cell index. The grid reads and writes the
// properties through these overridable accessors, so a subclass that shows hover or selection
// overrides the setters (or draws from the values). The base cell draws nothing.
class GridCellView : public NSView {
public:
    // The index of a cell that shows no index: a pooled cell.
    static constexpr NSInteger freeCellIndex = std::numeric_limits<NSInteger>::max();

    explicit GridCellView(QWidget* parent = nullptr);
    explicit GridCellView(CGRect frame);

    std::string className() const override { return "GridCellView"; }

    // The grid that shows the cell: the first grid up the superview chain, none past a scroll view.
    virtual GridView* gridView() const;

    virtual NSInteger index() const { return m_index; }
    virtual void setIndex(NSInteger index) { m_index = index; }
    virtual bool hovered() const { return m_hovered; }
    virtual void setHovered(bool hovered) { m_hovered = hovered; }
    virtual bool selected() const { return m_selected; }
    virtual void setSelected(bool selected) { m_selected = selected; }
    // Asked before a click selects the cell.
    virtual bool shouldSelectForMouseDownEvent(const NSEvent&) { return true; }
    // A cell that is not reusable stays on the grid while it is out of view.
    virtual bool isReuseable() const { return m_reuseable; }
    virtual void setIsReuseable(bool reuseable) { m_reuseable = reuseable; }
    // The pool the cell was last taken from.
    virtual std::optional<std::string> reuseIdentifier() const { return m_reuseIdentifier; }
    virtual void setReuseIdentifier(std::optional<std::string> identifier)
    {
        m_reuseIdentifier = std::move(identifier);
    }
    // Clears the selection and hover flags and frees the index, before the cell joins a pool.
    virtual void prepareForReuse();

    // The running frame or alpha animation of the grid's relayout: a new one replaces it.
    unsigned animationGeneration() const { return m_animationGeneration; }
    unsigned nextAnimationGeneration() { return ++m_animationGeneration; }
    // Where the running frame animation takes the cell; none when none runs.
    const std::optional<CGRect>& frameTarget() const { return m_frameTarget; }
    void setFrameTarget(std::optional<CGRect> target) { m_frameTarget = target; }

private:
    NSInteger m_index = freeCellIndex;
    bool m_hovered = false;
    bool m_selected = false;
    bool m_reuseable = true;
    std::optional<std::string> m_reuseIdentifier;
    unsigned m_animationGeneration = 0;
    std::optional<CGRect> m_frameTarget;
};
