/*
 * Runs a row of segments whose state lives in Segment records, while a Qt button per segment
 * merely mirrors it. Setters change the record and then call showSegment, or layoutSegments when
 * widths matter, to bring the button up to date. A press goes from mouseDown through
 * segmentAtPoint to performClickOnSegment, which changes the selection by the cell's tracking mode
 * and then calls userDidChangeValue. Layout and hit testing both take their geometry from
 * segmentSpans, so a change of the width rule belongs there.
 */
#include "Platform/AppKit/NSSegmentedControl.h"

#include "Platform/CoreGraphics/QtBridge.h"

#include <QIcon>
#include <QPixmap>
#include <QPushButton>

#include <cmath>

NSSegmentedControl::NSSegmentedControl(QWidget* parent) : NSControl(parent)
{
    setUp();
}

NSSegmentedControl::NSSegmentedControl(CGRect frame) : NSControl(frame)
{
    setUp();
}

NSSegmentedControl::~NSSegmentedControl() = default;

void NSSegmentedControl::setUp()
{
    m_cell = std::make_shared<NSSegmentedCell>();
    m_cell->setControlView(this);
    // A click acts at the press, like the platform's segments.
    sendActionOn(NSEventMaskLeftMouseDown);
}

// Grows or shrinks the row at its end, so the segments that remain keep their settings and
// selection. A negative count is taken as 0.
void NSSegmentedControl::setSegmentCount(NSInteger count)
{
    count = std::max<NSInteger>(0, count);
    while (segmentCount() > count) {
        // The record holds a plain pointer and would not delete the button when popped; the button
        // would stay behind as a child of the control.
        delete m_segments.back().button;
        m_segments.pop_back();
    }
    while (segmentCount() < count) {
        Segment segment;
        segment.button = new QPushButton(this);
        // The control takes the mouse; the buttons only draw the segments.
        segment.button->setAttribute(Qt::WA_TransparentForMouseEvents);
        segment.button->setFocusPolicy(Qt::NoFocus);
        segment.button->setCheckable(true);
        segment.button->setEnabled(isEnabled());
        // Qt keeps a child added to an already visible parent hidden until it is shown explicitly.
        segment.button->show();
        m_segments.push_back(std::move(segment));
    }
    // Going from 3 segments to 2 after a click on index 2 leaves that index outside the row, so it
    // is forgotten.
    if (!valid(m_lastClicked))
        m_lastClicked = -1;
    layoutSegments();
}

// Prefers the segment selected or clicked last, which matters under SelectAny where several can be
// selected. With 0 and 2 selected and 2 clicked last the answer is 2; once 2 is deselected it is
// 0, the lowest index still selected.
NSInteger NSSegmentedControl::selectedSegment() const
{
    if (valid(m_lastClicked) && m_segments[std::size_t(m_lastClicked)].selected)
        return m_lastClicked;
    for (NSInteger i = 0; i < segmentCount(); ++i)
        if (m_segments[std::size_t(i)].selected)
            return i;
    return -1;
}

void NSSegmentedControl::setSelectedSegment(NSInteger segment)
{
    // An index outside the row clears the selection whatever the tracking mode is; a valid one
    // goes by the mode's rule in setSelected.
    if (!valid(segment)) {
        for (auto& s : m_segments) {
            s.selected = false;
            showSegment(s);
        }
        m_lastClicked = -1;
        return;
    }
    setSelected(true, segment);
}

bool NSSegmentedControl::isSelectedForSegment(NSInteger segment) const
{
    return valid(segment) && m_segments[std::size_t(segment)].selected;
}

// Changes the selection without sending the action; performClickOnSegment does that for clicks.
// Deselecting touches this segment alone and leaves m_lastClicked as it is.
void NSSegmentedControl::setSelected(bool selected, NSInteger segment)
{
    if (!valid(segment))
        return;
    // SelectOne and Momentary both allow one selected segment at a time. The target itself may be
    // cleared here too; it is set again below.
    if (selected && m_cell->trackingMode() != NSSegmentSwitchTracking::SelectAny)
        for (auto& s : m_segments)
            if (s.selected) {
                s.selected = false;
                showSegment(s);
            }
    Segment& s = m_segments[std::size_t(segment)];
    s.selected = selected;
    if (selected)
        m_lastClicked = segment;
    showSegment(s);
}

bool NSSegmentedControl::selectSegmentWithTag(NSInteger tag)
{
    for (NSInteger i = 0; i < segmentCount(); ++i)
        if (m_segments[std::size_t(i)].tag == tag) {
            setSelected(true, i);
            return true;
        }
    return false;
}

std::string NSSegmentedControl::labelForSegment(NSInteger segment) const
{
    return valid(segment) ? m_segments[std::size_t(segment)].label : std::string();
}

void NSSegmentedControl::setLabel(const std::string& label, NSInteger segment)
{
    if (!valid(segment))
        return;
    m_segments[std::size_t(segment)].label = label;
    showSegment(m_segments[std::size_t(segment)]);
}

CGImageRef NSSegmentedControl::imageForSegment(NSInteger segment) const
{
    return valid(segment) ? m_segments[std::size_t(segment)].image : nullptr;
}

void NSSegmentedControl::setImage(CGImageRef image, NSInteger segment)
{
    if (!valid(segment))
        return;
    m_segments[std::size_t(segment)].image = std::move(image);
    showSegment(m_segments[std::size_t(segment)]);
}

CGFloat NSSegmentedControl::widthForSegment(NSInteger segment) const
{
    return valid(segment) ? m_segments[std::size_t(segment)].width : 0;
}

void NSSegmentedControl::setWidth(CGFloat width, NSInteger segment)
{
    if (!valid(segment))
        return;
    // Negative, infinite and NaN widths become 0, which means a share of the free room; this keeps
    // the sums in segmentSpans from being spoiled by one bad width.
    m_segments[std::size_t(segment)].width = std::isfinite(width) ? std::max<CGFloat>(0, width) : 0;
    layoutSegments();
}

bool NSSegmentedControl::isEnabledForSegment(NSInteger segment) const
{
    return valid(segment) && m_segments[std::size_t(segment)].enabled;
}

void NSSegmentedControl::setEnabled(bool enabled, NSInteger segment)
{
    if (!valid(segment))
        return;
    m_segments[std::size_t(segment)].enabled = enabled;
    showSegment(m_segments[std::size_t(segment)]);
}

NSInteger NSSegmentedControl::tagForSegment(NSInteger segment) const
{
    return valid(segment) ? m_segments[std::size_t(segment)].tag : 0;
}

void NSSegmentedControl::setTag(NSInteger tag, NSInteger segment)
{
    if (valid(segment))
        m_segments[std::size_t(segment)].tag = tag;
}

std::string NSSegmentedControl::toolTipForSegment(NSInteger segment) const
{
    return valid(segment) ? m_segments[std::size_t(segment)].toolTip : std::string();
}

void NSSegmentedControl::setToolTip(const std::string& toolTip, NSInteger segment)
{
    if (!valid(segment))
        return;
    m_segments[std::size_t(segment)].toolTip = toolTip;
    showSegment(m_segments[std::size_t(segment)]);
}

// Copies the whole record to the button, so a setter need not know which property of the button it
// affects.
void NSSegmentedControl::showSegment(Segment& segment)
{
    QPushButton* button = segment.button;
    button->setText(QString::fromStdString(segment.label));
    button->setIcon(segment.image ? QIcon(QPixmap::fromImage(QtBridge::toQImage(*segment.image))) : QIcon());
    button->setChecked(segment.selected);
    // The segment's own flag is kept apart from the control's: disabling the control greys every
    // button, and enabling it again brings back just the segments that were enabled before.
    button->setEnabled(isEnabled() && segment.enabled);
    button->setToolTip(QString::fromStdString(segment.toolTip));
}

// In a control 300 wide, widths 100, 0 and 0 leave 200 to share, giving the spans (0, 100), (100,
// 100) and (200, 100).
std::vector<std::pair<double, double>> NSSegmentedControl::segmentSpans() const
{
    // Fixed widths first; the segments of width 0 share what is left.
    double fixed = 0;
    int flexible = 0;
    for (const auto& s : m_segments) {
        fixed += s.width;
        flexible += s.width == 0 ? 1 : 0;
    }
    // When the fixed widths already fill the control the share is 0, not negative; fixed segments
    // may then run past the right edge.
    const double share = flexible > 0 ? std::max(0.0, bounds().size.width - fixed) / flexible : 0;
    std::vector<std::pair<double, double>> spans;
    double x = 0;
    for (const auto& s : m_segments) {
        const double width = s.width > 0 ? s.width : share;
        spans.emplace_back(x, width);
        x += width;
    }
    return spans;
}

void NSSegmentedControl::layoutSegments()
{
    const auto spans = segmentSpans();
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        const auto [x, width] = spans[i];
        // Rounds the edges, not the widths, so neighbours meet without gaps or overlaps. Three
        // equal segments in 100 points have edges 0, 33, 67 and 100, hence widths 33, 34 and 33.
        m_segments[i].button->setGeometry(int(std::lround(x)), 0, int(std::lround(x + width) - std::lround(x)),
                                          height());
        showSegment(m_segments[i]);
    }
}

// Tests the horizontal position alone. Each span includes its left edge but not its right, so a
// point on a shared edge belongs to the right-hand segment and a segment of width 0 is never hit.
NSInteger NSSegmentedControl::segmentAtPoint(CGPoint point) const
{
    const double x = point.x - bounds().origin.x;
    const auto spans = segmentSpans();
    for (std::size_t i = 0; i < spans.size(); ++i)
        if (x >= spans[i].first && x < spans[i].first + spans[i].second)
            return NSInteger(i);
    return -1;
}

void NSSegmentedControl::performClickOnSegment(NSInteger segment)
{
    // Also stops a click that hit no segment, since isEnabledForSegment answers false for -1.
    if (!isEnabled() || !isEnabledForSegment(segment))
        return;
    switch (m_cell->trackingMode()) {
    case NSSegmentSwitchTracking::SelectOne: setSelected(true, segment); break;
    case NSSegmentSwitchTracking::SelectAny:
        setSelected(!isSelectedForSegment(segment), segment);
        // Needed for a click that deselects, where setSelected does not record the segment.
        m_lastClicked = segment;
        break;
    case NSSegmentSwitchTracking::Momentary:
        // Selected while the action runs, then released as a push button is.
        setSelected(true, segment);
        break;
    }
    userDidChangeValue();
    // Runs after the action has been triggered; setSelected ignores the index if the row has
    // become shorter meanwhile.
    if (m_cell->trackingMode() == NSSegmentSwitchTracking::Momentary)
        setSelected(false, segment);
}

void NSSegmentedControl::mouseDown(const NSEvent& event)
{
    performClickOnSegment(segmentAtPoint(event.locationInView(this)));
}

void NSSegmentedControl::resizeEvent(QResizeEvent* event)
{
    NSControl::resizeEvent(event);
    layoutSegments();
}

void NSSegmentedControl::enabledDidChange()
{
    for (auto& s : m_segments)
        showSegment(s);
    NSControl::enabledDidChange();
}
