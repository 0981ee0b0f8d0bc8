#pragma once

#include "Platform/AppKit/NSView.h"

#include <memory>

class QTimer;

// The drop target of the drop window. It takes file drags that hold at least one movie (by
// the file name's extension) and hands every dropped location to the document controller,
// which opens the movies among them. While such a drag hovers, the dashed border inside the
// view runs like marching ants: each tick of a 0.05 s timer moves its phase on.
class DropView : public NSView {
public:
    // From the interface file.
    explicit DropView(QWidget* parent = nullptr);
    explicit DropView(CGRect frame);
    ~DropView() override;

    std::string className() const override { return "DropView"; }

    // The seconds between two steps of the dash animation.
    static constexpr double progressInterval = 0.05;
    // How far `progress` moves at each step; the dash phase is progress × dashPhaseFactor.
    static constexpr CGFloat progressStep = 0.3;
    static constexpr CGFloat dashPhaseFactor = 11.0;
    static constexpr CGFloat borderInset = 40.0;
    static constexpr CGFloat dashLength = 26.0;

    CGFloat progress() const { return m_progress; }
    void setProgress(CGFloat progress) { m_progress = progress; }
    // The running animation's timer; nullptr while no suitable drag hovers.
    QTimer* progressTimer() const { return m_progressTimer.get(); }

    NSDragOperation draggingEntered(const NSDraggingInfo& info) override;
    bool performDragOperation(const NSDraggingInfo& info) override;
    void draggingExited(const NSDraggingInfo* info) override;
    void draggingEnded(const NSDraggingInfo& info) override;

    // The window moves with its background: a press on the view starts the desktop's move.
    void mouseDown(const NSEvent& event) override;

    // One step of the animation (the timer's tick).
    void updateProgress();
    void drawRect(CGRect dirtyRect) override;

    // The rectangle the border is drawn around: the bounds inset by 40 points, the null
    // rectangle for a view too small to hold it.
    static CGRect borderRect(CGRect bounds);

private:
    void setUp();
    void stopAnimation();

    CGFloat m_progress = 1.0;
    std::unique_ptr<QTimer> m_progressTimer;
};
