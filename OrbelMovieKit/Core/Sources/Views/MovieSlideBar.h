#pragma once

#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayerObserver.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayerOptions.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDQueue.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/CoreGraphics/CGColor.h"
#include "Platform/CoreGraphics/CGImage.h"

#include <memory>
#include <optional>
#include <vector>

class NSPopover;
class NSTextField;
struct NSNotification;

// The timeline of the player area: a black bar holding a strip of the movie's still frames, a
// red cursor at the player's time, and the clip range as a gray frame with a grip handle at each
// end. Positions are fractions of the movie's duration, 0 at the start and 1 at the end.
//
// It follows the player's time and clip range; pressing and dragging moves the cursor (exact
// seeks) or one of the two handles (the clip range is set at the release), with a small popover
// above the bar showing the time reached; the arrows step a frame and space plays or pauses.
//
// The strip is made in the background (started from a serial queue of the bar's own, made by
// an image generator's decoders, one per core, each over its own stretch of the movie), at the
// nearest keyframes, anew only when the number of pictures or the movie changes. The
// background work holds a shared strip (pictures and movie under one lock), never the view:
// a window closed while pictures are being made is safe.
//
// Interface files make it by class name (a promoted widget). Main thread only.
class MovieSlideBar : public NSView, public MoviePlayerObserver {
public:
    // From an interface file: awakeFromNib runs the set-up.
    explicit MovieSlideBar(QWidget* parent = nullptr);
    // From code: the set-up runs at once.
    explicit MovieSlideBar(CGRect frame);
    ~MovieSlideBar() override;

    std::string className() const override { return "MovieSlideBar"; }

    MovieRef movie() const { return m_movie; }
    void setMovie(MovieRef movie);

    // Appearance; each change redraws the bar and does nothing else.
    CGFloat controlWidth() const { return m_controlWidth; }
    void setControlWidth(CGFloat width);
    CGFloat barRadius() const { return m_barRadius; }
    void setBarRadius(CGFloat radius);
    CGFloat barStrokeHeight() const { return m_barStrokeHeight; }
    void setBarStrokeHeight(CGFloat height);
    const CGColorRef& topColor() const { return m_topColor; }
    void setTopColor(CGColorRef color);
    const CGColorRef& bottomColor() const { return m_bottomColor; }
    void setBottomColor(CGColorRef color);
    const CGColorRef& controlColor() const { return m_controlColor; }
    void setControlColor(CGColorRef color);

    // The positions shown now.
    CGFloat timePosition() const { return m_timePosition; }
    CGFloat clipStartPosition() const { return m_clipStartPosition; }
    CGFloat clipEndPosition() const { return m_clipEndPosition; }

    // Starts a new strip when one is due and reloading is not suspended.
    void needsReload();
    void viewFrameDidChange(const NSNotification& notification);

    // Geometry, with L the bounds' width less two handles, s and e the clip's positions: the
    // slider bar is the bounds inset by controlWidth at the sides and barStrokeHeight at the top
    // and bottom; the range bar spans the clip with a handle each side (x = s·L, width
    // 2·controlWidth + (e − s)·L); the inner bar is the range bar less those handles and
    // strokes; the left handle starts at s·L, the right one at e·L + controlWidth; the cursor is
    // 2 points wide, centred at controlWidth + p·L. x is measured from 0, not from the bounds'
    // origin.
    virtual CGRect cursorRectForTimePosition(CGFloat position) const;
    virtual CGRect sliderBarRectForBounds(CGRect rect) const;
    virtual CGRect rangeBarRectForBounds(CGRect rect) const;
    virtual CGRect innerBarRectForBounds(CGRect rect) const;
    virtual CGRect leftControlRectForBounds(CGRect rect) const;
    virtual CGRect rightControlRectForBounds(CGRect rect) const;

    // Drawing steps.
    void drawRect(CGRect dirtyRect) override;
    virtual void drawSliderBarInContext(CGContext& context, CGRect bounds);
    virtual void drawRangeBarInContext(CGContext& context, CGRect bounds);
    virtual void drawControlInContext(CGContext& context, CGRect rect);

    void moviePlayerTimeDidChange(MoviePlayer& player, const CMTime& time) override;
    void moviePlayerClipRangeDidChange(MoviePlayer& player, const CMTimeRange& range) override;

    void awakeFromNib() override;
    bool acceptsFirstResponder() override { return true; }
    void mouseDown(const NSEvent& event) override;
    void mouseDragged(const NSEvent& event) override;
    void mouseUp(const NSEvent& event) override;
    void keyDown(const NSEvent& event) override;
    bool mouseDownCanMoveWindow() const { return false; }
    void viewDidMoveToSuperview() override;
    void viewWillStartLiveResize();
    void viewDidEndLiveResize();

    // For tests: the strip as drawn now, and the number of pictures it is made of.
    std::vector<CGImageRef> thumbnails() const;
    NSInteger thumbnailsCount() const { return m_thumbnailsCount; }
    // The time popover, made at the first seek of a press (null before).
    NSPopover* timePopover() const { return m_timePopover.get(); }
    NSTextField* timeTextField() const { return m_timeTextField; }

protected:
    enum class MouseMove { Cursor, LeftControl, RightControl };

    // The strip's pictures and the movie they are made of, shared with the background work.
    struct ThumbnailStrip;

    static constexpr MoviePlayerOptions moviePlayerOptions()
    {
        return MoviePlayerOptions::Time | MoviePlayerOptions::ClipRange;
    }

    void resetThumbails();
    void generateThumbnails();
    void resetFields();
    void updateFields();
    void setTimePosition(CGFloat position);
    void setClipStartPosition(CGFloat position);
    void setClipEndPosition(CGFloat position);

    void showPopoverAtTime(const CMTime& time);
    void hidePopoverIfNeeded();
    void asyncSeekToTime(const CMTime& time);
    void moveCursorToPoint(CGPoint point);
    void moveLeftControlToPoint(CGPoint point);
    void moveRightControlToPoint(CGPoint point);
    void dragToPoint(CGPoint point);

private:
    void movieSliderSetup();
    // The positions of a movie's player: nothing for a duration that is not a positive number.
    static std::optional<CGFloat> fraction(const CMTime& time, const CMTime& duration);
    GCDQueue& thumbnailsQueue();

    MovieRef m_movie;
    CGFloat m_controlWidth = 14.0;
    CGFloat m_barRadius = 5.0;
    CGFloat m_barStrokeHeight = 5.0;
    CGColorRef m_topColor;
    CGColorRef m_bottomColor;
    CGColorRef m_controlColor;

    NSInteger m_thumbnailsCount = 0;
    std::shared_ptr<ThumbnailStrip> m_strip;
    std::optional<GCDQueue> m_thumbnailsQueue;

    std::shared_ptr<NSPopover> m_timePopover;
    NSTextField* m_timeTextField = nullptr; // owned by the popover's view

    CMTime m_oldTime;
    CGFloat m_oldPosition = 0;
    CGFloat m_timePosition = 0;
    CGFloat m_clipStartPosition = 0;
    CGFloat m_clipEndPosition = 1;
    MouseMove m_mouseMove = MouseMove::Cursor;
    CGPoint m_lastPoint{0, 0};
    bool m_disableReload = false;
    bool m_setUp = false;
};
