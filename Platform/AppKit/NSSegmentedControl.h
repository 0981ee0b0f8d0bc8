#pragma once

#include "Platform/AppKit/NSControl.h"
#include "Platform/AppKit/NSSegmentedCell.h"
#include "Platform/CoreGraphics/CGImage.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QPushButton;

// A row of segments, each a checkable Qt button: a label or image, a width (0: as its content
// needs), enabled and selected flags and a tag. With the select-one tracking mode, selecting a
// segment deselects the others; selectedSegment answers -1 when none is selected. A click
// selects as the tracking mode says and sends the action. Indexes outside the segments are
// ignored by every setter and answer empty values from every getter.
class NSSegmentedControl : public NSControl {
public:
    explicit NSSegmentedControl(QWidget* parent = nullptr);
    explicit NSSegmentedControl(CGRect frame);
    ~NSSegmentedControl() override;

    std::string className() const override { return "NSSegmentedControl"; }

    NSSegmentedCell* cell() const { return m_cell.get(); }

    NSInteger segmentCount() const { return NSInteger(m_segments.size()); }
    void setSegmentCount(NSInteger count);

    NSInteger selectedSegment() const;
    // -1 (or any index outside the segments) deselects every segment.
    void setSelectedSegment(NSInteger segment);
    bool isSelectedForSegment(NSInteger segment) const;
    void setSelected(bool selected, NSInteger segment);
    // Selects the first segment whose tag matches; answers whether one did.
    bool selectSegmentWithTag(NSInteger tag);

    std::string labelForSegment(NSInteger segment) const;
    void setLabel(const std::string& label, NSInteger segment);
    CGImageRef imageForSegment(NSInteger segment) const;
    void setImage(CGImageRef image, NSInteger segment);
    CGFloat widthForSegment(NSInteger segment) const;
    void setWidth(CGFloat width, NSInteger segment);
    bool isEnabledForSegment(NSInteger segment) const;
    void setEnabled(bool enabled, NSInteger segment);
    NSInteger tagForSegment(NSInteger segment) const;
    void setTag(NSInteger tag, NSInteger segment);
    std::string toolTipForSegment(NSInteger segment) const;
    void setToolTip(const std::string& toolTip, NSInteger segment);
    using NSControl::setEnabled;
    using NSControl::setTag;
    using NSView::setToolTip;

    // The segment under a point of the control's coordinates; -1 for none.
    NSInteger segmentAtPoint(CGPoint point) const;
    // What a click on the segment does: selects as the tracking mode says, sends the action.
    void performClickOnSegment(NSInteger segment);

    void mouseDown(const NSEvent& event) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void enabledDidChange() override;

private:
    struct Segment {
        std::string label;
        CGImageRef image;
        CGFloat width = 0;
        bool enabled = true;
        bool selected = false;
        NSInteger tag = 0;
        std::string toolTip;
        QPushButton* button = nullptr;
    };
    void setUp();
    bool valid(NSInteger segment) const { return segment >= 0 && segment < segmentCount(); }
    // Where each segment starts and how wide it is, left to right.
    std::vector<std::pair<double, double>> segmentSpans() const;
    void layoutSegments();
    void showSegment(Segment& segment);

    std::shared_ptr<NSSegmentedCell> m_cell;
    std::vector<Segment> m_segments;
    NSInteger m_lastClicked = -1;
};
