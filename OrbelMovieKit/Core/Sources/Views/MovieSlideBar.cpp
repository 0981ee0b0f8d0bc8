/*
 * Shows a movie as a strip of pictures with a time cursor and two clip handles, and turns drags
 * and keys into seeks and clip changes on its player. Positions are fractions of the movie from 0
 * to 1; the player's notifications and the drags set them, and the geometry methods turn them into
 * the rectangles used for both drawing and hit testing. Pictures are made in the background and
 * reach the bar through the shared strip, whose generation number and movie decide whether an
 * answer is still wanted.
 */
#include "OrbelMovieKit/Core/Sources/Views/MovieSlideBar.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSAppearance+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSEventKeyCode.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSScreen+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSTextField+Extension.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDBlock.h"
#include "OrbelFoundation/Core/Sources/Geometry/CGSize+Geometry.h"
#include "OrbelFoundation/Core/Sources/Geometry/Interval.h"
#include "OrbelFoundation/Core/Sources/Geometry/RealNumberType.h"
#include "OrbelGraphics/Colour/CGColor+Colour.h"
#include "OrbelGraphics/Colour/CGGradient+Colour.h"
#include "OrbelGraphics/Drawing/CGContext+Drawing.h"
#include "OrbelGraphics/Drawing/CGMutablePath+Drawing.h"
#include "OrbelGraphics/Drawing/CGPath+Drawing.h"
#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "Platform/AVFoundation/AVAssetImageGenerator.h"
#include "Platform/AppKit/NSPopover.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSViewController.h"
#include "Platform/AppKit/NSWindow.h"

#include <QFont>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <mutex>

// Shared by the bar (main thread) and its background work: the pictures in time order (null
// where one could not be made) and the movie they are made for. The work stops as soon as the
// movie is no longer this one; the bar sets none when it goes away.
struct MovieSlideBar::ThumbnailStrip {
    // Guards the other fields except view. It is not recursive, so code holding it must not call a
    // method that locks it again.
    std::mutex mutex;
    std::vector<CGImageRef> thumbnails;
    MovieRef movie;
    QPointer<MovieSlideBar> view; // main thread only
    // The strip being made: its generator (decoders on separate stretches of the movie answer
    // out of order), the pictures answered so far by place, and which strip it is (a newer one
    // replaces it when the count changes).
    AVAssetImageGeneratorRef generator;
    // A null picture is a valid answer for a time that failed, so isAnswered records separately
    // which places are settled.
    std::vector<CGImageRef> answered;
    std::vector<bool> isAnswered;
    int generation = 0;

    // Takes an answer for the place `index` of strip `forGeneration`; the pictures shown are
    // those answered in order from the first, so the strip fills from the left. False when the
    // answer is for an older strip or another movie.
    bool answer(int forGeneration, const MovieRef& forMovie, std::size_t index, CGImageRef image)
    {
        std::lock_guard lock(mutex);
        // The bar's movie or cell count may have changed since the request. A place already
        // answered is refused too, which lets the caller try the next place with the same time.
        if (forGeneration != generation || movie != forMovie || index >= answered.size() || isAnswered[index])
            return false;
        answered[index] = std::move(image);
        isAnswered[index] = true;
        // Moves on over the unbroken run of answers. If places 0, 2 and 1 answer in that order,
        // the strip shows one picture, still one, then three.
        while (thumbnails.size() < answered.size() && isAnswered[thumbnails.size()])
            thumbnails.push_back(answered[thumbnails.size()]);
        return true;
    }

    // Lets queued work give up early; a strip with no movie matches nothing, not even a null
    // argument.
    bool isFor(const MovieRef& expected)
    {
        std::lock_guard lock(mutex);
        return movie && movie == expected;
    }
};

namespace {

// Where a fraction of the track lies, clamped, so that a bar without a track (no wider than its
// two handles) still gives a position and never a number that is not one.
CGFloat clamp01(CGFloat x)
{
    // Finiteness is tested first because std::clamp hands a NaN back unchanged. Infinity becomes 0
    // as well, not 1.
    return std::isfinite(x) ? std::clamp<CGFloat>(x, 0, 1) : 0;
}

} // namespace

// Observes nothing yet: a bar made this way is set up by awakeFromNib, once its form has been
// loaded.
MovieSlideBar::MovieSlideBar(QWidget* parent)
    : NSView(parent), m_topColor(CGColors::colorWithGray(0.36, 1.0)), m_bottomColor(CGColors::colorWithGray(0.24, 1.0)),
      m_controlColor(CGColors::black()), m_strip(std::make_shared<ThumbnailStrip>())
{
    m_strip->view = this;
}

// For a bar made in code, which sets itself up at once. The frame is set before the observer
// exists, so this first resize starts no reload.
MovieSlideBar::MovieSlideBar(CGRect frame) : MovieSlideBar(static_cast<QWidget*>(nullptr))
{
    setFrame(frame);
    movieSliderSetup();
}

MovieSlideBar::~MovieSlideBar()
{
    // Leaves the player's observers, cancels the generator and clears the strip's movie, so
    // background work that still holds the strip finds it no longer wanted.
    setMovie(nullptr);
    NC->removeObserver(static_cast<NSResponder*>(this));
    // Redraws already queued on the main thread keep the strip alive and test this pointer before
    // using the bar.
    m_strip->view = nullptr;
}

void MovieSlideBar::awakeFromNib()
{
    NSView::awakeFromNib();
    movieSliderSetup();
}

void MovieSlideBar::movieSliderSetup()
{
    // Both the frame constructor and awakeFromNib lead here; a second observer would handle each
    // frame change twice.
    if (m_setUp)
        return;
    m_setUp = true;
    setPostsFrameChangedNotifications(true);
    NC->addObserver(
        static_cast<NSResponder*>(this),
        [this](const NSNotification& notification) { viewFrameDidChange(notification); },
        std::string(NSViewFrameDidChangeNotification), static_cast<NSResponder*>(this));
}

// --- The movie and the player -------------------------------------------------------------

void MovieSlideBar::setMovie(MovieRef movie)
{
    if (movie == m_movie)
        return;
    hidePopoverIfNeeded();
    // Must come before m_movie is replaced, or the old player would keep this bar as an observer.
    if (m_movie && m_movie->playable())
        m_movie->player()->removeObserver(this, moviePlayerOptions());
    m_movie = std::move(movie);
    {
        // The lock has its own scope because resetThumbails below takes the same mutex and would
        // deadlock if it were still held.
        std::lock_guard lock(m_strip->mutex);
        m_strip->movie = m_movie;
        // Pictures of the movie shown before are no longer wanted.
        if (m_strip->generator)
            m_strip->generator->cancelAllCGImageGeneration();
    }
    if (m_movie && m_movie->playable()) {
        m_movie->player()->addObserver(this, moviePlayerOptions());
        // Has to precede needsReload: it sets the remembered cell count to 0, without which a new
        // movie needing the same number of cells would get no pictures.
        resetThumbails();
        needsReload();
        updateFields();
    } else {
        resetThumbails();
        resetFields();
    }
}

// Gives 0.25 for 30 s of 120 s, and nothing when the ratio is not finite, so that each caller
// picks its own fallback: 0 for the cursor and clip start, 1 for the clip end.
std::optional<CGFloat> MovieSlideBar::fraction(const CMTime& time, const CMTime& duration)
{
    const double ratio = time / duration;
    if (!std::isfinite(ratio))
        return std::nullopt;
    return clamp01(CGFloat(ratio));
}

void MovieSlideBar::resetFields()
{
    setTimePosition(0);
    setClipStartPosition(0);
    setClipEndPosition(1);
}

// Needs a movie with a player; setMovie calls it after checking that the movie is playable.
void MovieSlideBar::updateFields()
{
    const auto player = m_movie->player();
    const CMTime duration = player->duration();
    // A movie without a duration stays at the start with the whole bar as its clip.
    setTimePosition(fraction(player->currentTime(), duration).value_or(0));
    setClipStartPosition(fraction(player->clipStart(), duration).value_or(0));
    setClipEndPosition(fraction(player->clipEnd(), duration).value_or(1));
}

void MovieSlideBar::moviePlayerTimeDidChange(MoviePlayer&, const CMTime& time)
{
    if (m_movie)
        setTimePosition(fraction(time, m_movie->duration()).value_or(0));
}

void MovieSlideBar::moviePlayerClipRangeDidChange(MoviePlayer& player, const CMTimeRange&)
{
    const CMTime duration = player.duration();
    setClipStartPosition(fraction(player.clipStart(), duration).value_or(0));
    setClipEndPosition(fraction(player.clipEnd(), duration).value_or(1));
}

// --- Appearance and positions -------------------------------------------------------------

void MovieSlideBar::setControlWidth(CGFloat width)
{
    m_controlWidth = width;
    setNeedsDisplay(true);
}
void MovieSlideBar::setBarRadius(CGFloat radius)
{
    m_barRadius = radius;
    setNeedsDisplay(true);
}
void MovieSlideBar::setBarStrokeHeight(CGFloat height)
{
    m_barStrokeHeight = height;
    setNeedsDisplay(true);
}
void MovieSlideBar::setTopColor(CGColorRef color)
{
    m_topColor = std::move(color);
    setNeedsDisplay(true);
}
void MovieSlideBar::setBottomColor(CGColorRef color)
{
    m_bottomColor = std::move(color);
    setNeedsDisplay(true);
}
void MovieSlideBar::setControlColor(CGColorRef color)
{
    m_controlColor = std::move(color);
    setNeedsDisplay(true);
}
void MovieSlideBar::setTimePosition(CGFloat position)
{
    m_timePosition = position;
    setNeedsDisplay(true);
}
void MovieSlideBar::setClipStartPosition(CGFloat position)
{
    m_clipStartPosition = position;
    setNeedsDisplay(true);
}
void MovieSlideBar::setClipEndPosition(CGFloat position)
{
    m_clipEndPosition = position;
    setNeedsDisplay(true);
}

// --- Geometry -----------------------------------------------------------------------------

CGRect MovieSlideBar::cursorRectForTimePosition(CGFloat position) const
{
    const CGRect b = bounds();
    const CGFloat cw = m_controlWidth;
    // Positions run over the width between the handles, and the 2 wide cursor is centred on its
    // point. In a 220 wide bar with 10 wide handles, position 0.25 is at 10 + 0.25 * 200 = 60, so
    // the cursor covers 59 to 61.
    return CGRectMake(CGRectGetMinX(b) + cw - 1 + position * (b.size.width - 2 * cw), CGRectGetMinY(b), 2,
                      b.size.height);
}

// The track that holds the pictures: the bounds less one handle width at each side and the stroke
// height above and below.
CGRect MovieSlideBar::sliderBarRectForBounds(CGRect r) const
{
    return CGRectMake(r.origin.x + m_controlWidth, r.origin.y + m_barStrokeHeight, r.size.width - 2 * m_controlWidth,
                      r.size.height - 2 * m_barStrokeHeight);
}

CGRect MovieSlideBar::rangeBarRectForBounds(CGRect r) const
{
    // The horizontal part comes from the view's own bounds and not from r, so callers pass the
    // bounds.
    const CGFloat L = bounds().size.width - 2 * m_controlWidth;
    const CGFloat s = m_clipStartPosition, e = m_clipEndPosition;
    // Spans the clip and both handles. In a 220 wide bar with 10 wide handles and a clip from 0.25
    // to 0.75, it starts at 50 and is 20 + 150 - 50 = 120 wide.
    return CGRectMake(s * L, r.origin.y, 2 * m_controlWidth + e * L - s * L, r.size.height);
}

// The window between the handles, (end - start) times the track width: 60 to 160 in a 220 wide bar
// with 10 wide handles and a clip from 0.25 to 0.75. It shrinks to zero width when the two ends
// meet.
CGRect MovieSlideBar::innerBarRectForBounds(CGRect r) const
{
    const CGRect range = rangeBarRectForBounds(r);
    return CGRectMake(range.origin.x + m_controlWidth, range.origin.y + m_barStrokeHeight,
                      range.size.width - 2 * m_controlWidth, range.size.height - 2 * m_barStrokeHeight);
}

CGRect MovieSlideBar::leftControlRectForBounds(CGRect r) const
{
    return CGRectMake(m_clipStartPosition * (r.size.width - 2 * m_controlWidth), r.origin.y, m_controlWidth,
                      r.size.height);
}

CGRect MovieSlideBar::rightControlRectForBounds(CGRect r) const
{
    // The extra handle width puts this handle to the right of its position while the left one ends
    // at its own. With both positions at 0.5 on a 200 wide track they cover 100 to 110 and 110 to
    // 120, side by side and each still within reach of the pointer.
    return CGRectMake(m_clipEndPosition * (r.size.width - 2 * m_controlWidth) + m_controlWidth, r.origin.y,
                      m_controlWidth, r.size.height);
}

// --- The strip of pictures ----------------------------------------------------------------

std::vector<CGImageRef> MovieSlideBar::thumbnails() const
{
    // Returns a copy made under the lock, so that drawing can go through it while answers keep
    // arriving.
    std::lock_guard lock(m_strip->mutex);
    return m_strip->thumbnails;
}

void MovieSlideBar::resetThumbails()
{
    // Zero matches no count that generateThumbnails can reach, so the next call makes a new strip.
    m_thumbnailsCount = 0;
    setNeedsDisplay(true);
    std::lock_guard lock(m_strip->mutex);
    m_strip->thumbnails.clear();
}

// Made at first use. Being serial, it runs requests in the order they were made, so the newest
// request also gets the highest generation.
GCDQueue& MovieSlideBar::thumbnailsQueue()
{
    if (!m_thumbnailsQueue)
        m_thumbnailsQueue = GCDQueue::createSerial("OrbelMovieKit.MovieSlideBar.thumbnails");
    return *m_thumbnailsQueue;
}

// A reload refused here is not remembered; whoever clears the flag must ask again, as
// viewDidEndLiveResize does.
void MovieSlideBar::needsReload()
{
    if (!m_disableReload)
        generateThumbnails();
}

void MovieSlideBar::viewFrameDidChange(const NSNotification&)
{
    needsReload();
}

void MovieSlideBar::viewDidMoveToSuperview()
{
    NSView::viewDidMoveToSuperview();
    // Out of a superview nothing is shown: no work until the bar is placed again and resized.
    m_disableReload = superview() == nullptr && parentWidget() == nullptr;
}

void MovieSlideBar::viewWillStartLiveResize()
{
    // Frame changes keep arriving during the drag; holding them off means one strip is made at the
    // end instead of one for each step.
    m_disableReload = true;
}

void MovieSlideBar::viewDidEndLiveResize()
{
    m_disableReload = false;
    needsReload();
}

// Works out on the main thread how many cells the track needs, then makes the pictures on the
// serial queue. The strip is made again only when that count differs from the last one.
void MovieSlideBar::generateThumbnails()
{
    if (!m_movie || !m_movie->playable())
        return;
    const CGRect S = sliderBarRectForBounds(bounds());
    // The pictures come upright (a phone's portrait movie gives portrait cells).
    const CGSize resolution = m_movie->uprightResolution();
    // Written as negated comparisons so that NaN is refused along with zero and negative sizes.
    if (!(resolution.width > 0) || !(resolution.height > 0) || !(S.size.height > 0) || !(S.size.width > 0))
        return;
    const CGSize T = scaleToHeight(resolution, S.size.height);
    const CGFloat cells = S.size.width / T.width;
    // Bounds the count before it is turned into an integer and used to size the strip; an
    // extremely narrow picture could otherwise ask for a huge number of cells.
    if (!std::isfinite(cells) || !(cells > 0) || cells > 100000)
        return;
    // Rounded up so that the cells cover the whole track: a 1920 by 1080 movie on a 600 by 50
    // track gives cells 88.9 wide, 6.75 of them, so 7 are made and the clip cuts the last.
    const NSInteger count = OrbelFoundation::ceilInt(cells);
    if (count == m_thumbnailsCount)
        return;
    m_thumbnailsCount = count;
    {
        std::lock_guard lock(m_strip->mutex);
        m_strip->thumbnails.clear();
    }
    setNeedsDisplay(true);

    const CGSize maximumSize = T * NSScreens::scale();
    GCDQueue queue = thumbnailsQueue();
    // Captures the strip and the movie but not the bar, which may be destroyed while this runs.
    GCDBlock::async(queue, [strip = m_strip, movie = m_movie, maximumSize, count] {
        const auto places = static_cast<std::size_t>(count);
        AVAssetImageGeneratorRef previous;
        int generation = 0;
        {
            std::lock_guard lock(strip->mutex);
            strip->thumbnails.clear();
            strip->answered.assign(places, nullptr);
            strip->isAnswered.assign(places, false);
            // From here on, answers carrying an earlier number are refused by answer().
            generation = ++strip->generation;
            previous = std::move(strip->generator);
        }
        // The strip made before stops; its last answers are for an older strip and dropped.
        if (previous)
            previous->cancelAllCGImageGeneration();
        previous.reset();
        if (!strip->isFor(movie))
            return;
        // Upright pictures, as the thumbnailer gives them, at the keyframe nearest each time
        // (the default tolerances): the generator decodes keyframes alone, on as many decoders
        // as the cores allow, each over its own stretch of the movie.
        auto generator = AVAssetImageGenerator::assetImageGeneratorWithAsset(movie->avasset());
        generator->setAppliesPreferredTrackTransform(true);
        generator->setMaximumSize(maximumSize);
        std::vector<CMTime> times;
        for (const CMTime& time : split(movie->duration(), count))
            times.push_back(time);
        {
            std::lock_guard lock(strip->mutex);
            // Tested again because the main thread may have changed the movie meanwhile. Test and
            // store share one lock, so setMovie either finds this generator to cancel or has
            // already changed the movie, and this work stops.
            if (strip->generation != generation || strip->movie != movie)
                return;
            strip->generator = generator;
        }
        generator->generateCGImagesAsynchronouslyForTimes(
            times,
            [strip, movie, generation, times](const CMTime& requested, const CGImageRef& image, const CMTime&,
                                              AVAssetImageGeneratorResult result, const NSError*) {
                if (result == AVAssetImageGeneratorResult::Cancelled)
                    return;
                // Times may repeat (a movie shorter than its cells): each answer takes the first
                // place of its time not yet answered.
                bool taken = false;
                for (std::size_t i = 0; i < times.size() && !taken; ++i)
                    if (CMTimeCompare(times[i], requested) == 0)
                        taken = strip->answer(generation, movie, i, image);
                // No place took the picture, as happens for an older strip or another movie, so
                // there is nothing new to draw.
                if (!taken)
                    return;
                // Answers may come on other threads, while the view pointer and the redraw belong
                // to the main one.
                GCDBlock::async(GCDQueue::Main(), [strip] {
                    if (strip->view)
                        strip->view->setNeedsDisplay(true);
                });
            });
    });
}

// --- Pointer and keys ---------------------------------------------------------------------

void MovieSlideBar::mouseDown(const NSEvent& event)
{
    // Takes the keyboard focus, so that the arrow and space keys reach keyDown after a click.
    if (NSWindow* window = this->window())
        window->makeFirstResponder(this);
    if (!m_movie || !m_movie->playable())
        return;
    const CGPoint p = convertPoint(event.locationInWindow(), nullptr);
    m_lastPoint = p;
    const auto player = m_movie->player();
    // Dragging a handle moves the player to preview the clip's edge; mouseUp goes back to this
    // time, and the drawing keeps the cursor at the old position until then.
    m_oldTime = player->currentTime();
    m_oldPosition = m_timePosition;
    // Paired with temporaryPlay in each branch of mouseUp.
    player->temporaryPause();
    const CGRect b = bounds();
    if (CGRectContainsPoint(leftControlRectForBounds(b), p))
        m_mouseMove = MouseMove::LeftControl;
    else if (CGRectContainsPoint(rightControlRectForBounds(b), p))
        m_mouseMove = MouseMove::RightControl;
    else
        m_mouseMove = MouseMove::Cursor;
    // Over the track this takes the cursor to the click at once. On a handle the distance from
    // m_lastPoint is zero, so the handle stays put and the player just shows its time.
    dragToPoint(p);
}

void MovieSlideBar::mouseDragged(const NSEvent& event)
{
    if (!m_movie || !m_movie->playable())
        return;
    const CGPoint p = convertPoint(event.locationInWindow(), nullptr);
    // Must run before m_lastPoint is updated, since the handles move by the difference between the
    // two points.
    dragToPoint(p);
    m_lastPoint = p;
}

void MovieSlideBar::mouseUp(const NSEvent&)
{
    if (!m_movie)
        return;
    const auto player = m_movie->player();
    // The player receives the new clip edge here, at release; during the drag it exists just as
    // the bar's position. A cursor drag has no time to restore, as the player should stay where it
    // was taken.
    switch (m_mouseMove) {
    case MouseMove::LeftControl:
        player->temporaryPlay();
        player->seekToAccurateTime(m_oldTime);
        player->setClipStart(player->duration() * double(m_clipStartPosition));
        break;
    case MouseMove::RightControl:
        player->temporaryPlay();
        player->seekToAccurateTime(m_oldTime);
        player->setClipEnd(player->duration() * double(m_clipEndPosition));
        break;
    case MouseMove::Cursor: player->temporaryPlay(); break;
    }
    hidePopoverIfNeeded();
    // Makes the drawing follow m_timePosition again instead of the position saved at mouseDown.
    m_mouseMove = MouseMove::Cursor;
}

void MovieSlideBar::dragToPoint(CGPoint p)
{
    switch (m_mouseMove) {
    case MouseMove::Cursor: moveCursorToPoint(p); break;
    case MouseMove::LeftControl: moveLeftControlToPoint(p); break;
    case MouseMove::RightControl: moveRightControlToPoint(p); break;
    }
}

void MovieSlideBar::moveLeftControlToPoint(CGPoint p)
{
    const CGRect t = sliderBarRectForBounds(bounds());
    const CGFloat dx = p.x - m_lastPoint.x;
    // A bar without a track has nowhere to move a handle to.
    const CGFloat moved = t.size.width > 0 ? m_clipStartPosition + dx / t.size.width : m_clipStartPosition;
    setClipStartPosition(clamp01(Interval(0, m_clipEndPosition).restrictValue(moved)));
    asyncSeekToTime(m_movie->duration() * double(m_clipStartPosition));
}

void MovieSlideBar::moveRightControlToPoint(CGPoint p)
{
    const CGRect t = sliderBarRectForBounds(bounds());
    const CGFloat dx = p.x - m_lastPoint.x;
    const CGFloat moved = t.size.width > 0 ? m_clipEndPosition + dx / t.size.width : m_clipEndPosition;
    // The mirror of the left handle: the end stays between the clip's start and 1.
    setClipEndPosition(clamp01(Interval(m_clipStartPosition, 1).restrictValue(moved)));
    asyncSeekToTime(m_movie->duration() * double(m_clipEndPosition));
}

void MovieSlideBar::moveCursorToPoint(CGPoint p)
{
    const CGRect t = sliderBarRectForBounds(bounds());
    // Unlike the handles, the cursor goes to the pointer itself: x 60 on a track from 10 to 210
    // gives 0.25. The drawn position is not set here but follows when the player reports its new
    // time.
    const CGFloat q = t.size.width > 0 ? clamp01((p.x - CGRectGetMinX(t)) / t.size.width) : 0;
    asyncSeekToTime(m_movie->duration() * double(q));
}

// Puts the seek off to a later turn of the main queue. The bar or its movie may be gone by then,
// hence the guarded pointer and the test inside the block.
void MovieSlideBar::asyncSeekToTime(const CMTime& time)
{
    QPointer<MovieSlideBar> bar(this);
    GCDBlock::async(GCDQueue::Main(), [bar, time] {
        if (!bar || !bar->m_movie)
            return;
        bar->m_movie->player()->seekToAccurateTime(time);
        bar->showPopoverAtTime(time);
    });
}

void MovieSlideBar::showPopoverAtTime(const CMTime& time)
{
    // Built at the first drag and kept; later calls change just the label's text and the place of
    // the popover.
    if (!m_timePopover) {
        auto* content = new NSView(CGRectMake(0, 0, 80, 24));
        auto* label = NSTextFieldMakeLabel(CGRectMake(4, 4, 72, 18));
        label->setAlignment(NSTextAlignment::Center);
        QFont font = label->qLineEdit()->font();
        font.setPixelSize(14);
        label->qLineEdit()->setFont(font);
        content->addSubview(label);
        content->setAppearance(NSAppearanceVibrantDark());
        auto controller = std::make_shared<NSViewController>();
        controller->setView(content);
        m_timePopover = std::make_shared<NSPopover>();
        m_timePopover->setContentViewController(std::move(controller));
        m_timeTextField = label;
    }
    if (!m_movie)
        return;
    const double ratio = time / m_movie->duration();
    // Anchored to the time being sought rather than to m_timePosition, which may not have caught
    // up yet.
    const CGRect anchor = cursorRectForTimePosition(std::isfinite(ratio) ? CGFloat(ratio) : 0);
    m_timeTextField->setStringValue(hhmmssDesc(time));
    m_timePopover->showRelativeToRect(anchor, this, NSMaxYEdge);
}

void MovieSlideBar::hidePopoverIfNeeded()
{
    if (m_timePopover)
        m_timePopover->close();
}

void MovieSlideBar::keyDown(const NSEvent& event)
{
    if (!m_movie)
        return;
    switch (event.keyCode()) {
    case NSEventKeyCode::leftArrow: m_movie->player()->seekToPreviousFrame(); break;
    case NSEventKeyCode::rightArrow: m_movie->player()->seekToNextFrame(); break;
    case NSEventKeyCode::space: m_movie->player()->playPause(); break;
    default: NSView::keyDown(event); break;
    }
}

// --- Drawing ------------------------------------------------------------------------------

void MovieSlideBar::drawRect(CGRect)
{
    const CGContextRef context = CGContexts::getCurrentGraphicsContext();
    if (!context)
        return;
    const CGRect b = bounds();
    // A bar too small for its own parts (rounded corners wider than a side) draws nothing
    // rather than shapes turned inside out.
    if (b.size.width < 2 * m_controlWidth || b.size.height < 2 * m_barStrokeHeight)
        return;
    const CGRect left = leftControlRectForBounds(b);
    const CGRect right = rightControlRectForBounds(b);
    // The order sets what lies on top: pictures, then the frame around the clip, then the grip
    // lines. The range bar leaves its clip in place, and the grip lines show because the handles
    // lie inside that frame.
    drawSliderBarInContext(*context, b);
    drawRangeBarInContext(*context, b);
    drawControlInContext(*context, left);
    drawControlInContext(*context, right);
}

void MovieSlideBar::drawSliderBarInContext(CGContext& context, CGRect b)
{
    // Paired with the restore at the end, so that the clip to the track does not cut off the range
    // bar and handles drawn later.
    saveGState(context);
    const CGRect S = sliderBarRectForBounds(b);
    const CGPathRef P = CGPaths::pathWithRect(S, m_barRadius);
    setLineWidth(context, 1.0);
    setStrokeColorWithGray(context, 0.0, 1.0);
    addPath(context, P);
    strokePath(context);
    setFillColorWithGray(context, 0.0, 1.0);
    // Stroking and filling each use up the context's current path, so it is added again before
    // every step.
    addPath(context, P);
    fillPath(context);
    addPath(context, P);
    clip(context);
    if (m_movie) {
        const CGSize upright = m_movie->uprightResolution();
        if (upright.width > 0 && upright.height > 0 && S.size.height > 0) {
            const CGSize T = scaleToHeight(upright, S.size.height);
            CGFloat x = 0;
            for (const CGImageRef& image : thumbnails()) {
                if (!image)
                    continue;
                drawImage(context, image, CGRectMake(x, m_barStrokeHeight, T.width, T.height));
                x += T.width;
            }
        }
        saveGState(context);
        // With the even-odd rule, the inner rectangle inside the track's outline becomes a hole,
        // so the 30 percent black darkens just the parts of the movie outside the clip.
        const CGMutablePathRef shade = mutableCopy(*P);
        addRect(*shade, innerBarRectForBounds(b));
        EOClipToPath(context, shade);
        setFillColorWithGray(context, 0.0, 0.3);
        fillRect(context, S);
        restoreGState(context);
        // While a handle is dragged the player's time follows the handle; the saved position keeps
        // the cursor where it will return at release.
        const CGFloat position = m_mouseMove == MouseMove::Cursor ? m_timePosition : m_oldPosition;
        setFillColorWithRGBA(context, 0.99, 0.24, 0.22, 1.0);
        fillRect(context, cursorRectForTimePosition(position));
    }
    restoreGState(context);
}

void MovieSlideBar::drawRangeBarInContext(CGContext& context, CGRect b)
{
    const CGRect R = rangeBarRectForBounds(b);
    const CGRect I = innerBarRectForBounds(b);
    CGFloat innerRadius = m_barRadius;
    // Corners cannot be wider than half the opening. A radius of 5 with an opening 6 wide becomes
    // 6 / 10 * 5 = 3, and a closed opening gives 0.
    if (!(2 * m_barRadius < I.size.width))
        innerRadius = std::max<CGFloat>(0, I.size.width / (2 * m_barRadius) * m_barRadius);
    if (!std::isfinite(innerRadius))
        innerRadius = 0;
    const CGMutablePathRef path = CGPathCreateMutable();
    addRoundedRect(*path, I, innerRadius);
    addRoundedRect(*path, R, m_barRadius);
    const CGGradientRef gradient = CGGradients::gradientWithColors({m_bottomColor, m_topColor}, {0.0, 0.5});
    // The even-odd rule leaves the ring between the two rounded rectangles, so the gradient paints
    // the frame and handles but not the pictures within.
    EOClipToPath(context, path);
    fillRect(context, b);
    if (gradient)
        drawHorizontalGradient(context, gradient, b);
}

// Draws two upright grip lines, 1 wide and 26 high, centred as a group 4 wide. In a handle 10 wide
// and 50 high they start 3 and 6 from its left edge and run from 12 to 38.
void MovieSlideBar::drawControlInContext(CGContext& context, CGRect r)
{
    setFillColor(context, m_controlColor);
    const CGFloat x = CGRectGetMinX(r) + (r.size.width - 4) * 0.5;
    const CGFloat y = CGRectGetMinY(r) + (r.size.height - 26) * 0.5;
    fillRect(context, CGRectMake(x, y, 1, 26));
    fillRect(context, CGRectMake(x + 3, y, 1, 26));
}
