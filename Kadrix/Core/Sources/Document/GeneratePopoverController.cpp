/*
 * Holds a start and an end time and a frame count for the current movie, and hands them over on
 * request as a list of times. The buttons made in loadView call the set and reset methods, which
 * read the player's position or the movie's duration. Every change of the range ends in
 * updateFramesLimit, which recomputes how many frames fit and adjusts the fields. The count lives
 * only in its text field, while the times live in members that the read-only fields mirror.
 * generateGrabs settles the typed count before it sends the action, because the receiver reads
 * range and count at that moment.
 */
#include "Kadrix/Core/Sources/Document/GeneratePopoverController.h"

#include "Kadrix/Core/Sources/Document/NSBundle+Application.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSViewController+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSWindow+Extension.h"
#include "OrbelGraphics/Media/CMTimeRange+Media.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSNumberFormatter.h"
#include "Platform/AppKit/NSSound.h"
#include "Platform/AppKit/NSWindow.h"

#include "ui_GeneratePopover.h"

#include <QLineEdit>

#include <algorithm>
#include <cmath>

GeneratePopoverController::GeneratePopoverController()
{
    // The button table in loadView refers to these methods by the same strings, so a name changed
    // here must be changed there too.
    registerAction("setStart:", &GeneratePopoverController::setStart);
    registerAction("setEnd:", &GeneratePopoverController::setEnd);
    registerAction("setMin:", &GeneratePopoverController::setMin);
    registerAction("setMax:", &GeneratePopoverController::setMax);
    registerAction("resetTimes:", &GeneratePopoverController::resetTimes);
    registerAction("generateGrabs:", &GeneratePopoverController::generateGrabs);
    forceLoadIfNeeded(*this);
}

GeneratePopoverController::~GeneratePopoverController() = default;

void GeneratePopoverController::loadView()
{
    auto* root = new NSView;
    Ui::GeneratePopover form;
    form.setupUi(root);
    m_startTextField = form.startTextField;
    m_endTextField = form.endTextField;
    m_framesTextField = form.framesTextField;
    // The times can be selected but not typed over; they change only through the setters, which
    // keep members and fields together.
    for (NSTextField* field : {m_startTextField, m_endTextField}) {
        field->setEditable(false);
        field->setSelectable(true);
    }
    m_framesLimitField = form.framesLimitField;
    m_framesLimitField->setEditable(false);
    m_framesLimitField->setSelectable(false);
    m_framesLimitField->setBezeled(false);
    m_framesLimitField->setDrawsBackground(false);
    m_framesLimitField->setTextColor(NSColor::colorWithWhite(0.45, 1));
    m_framesFormatter = std::make_shared<NSNumberFormatter>();
    m_framesFormatter->allowsFloats = false;
    m_framesFormatter->minimum = 1;
    m_framesFormatter->maximum = double(maximumFramesCount);
    m_framesTextField->setFormatter(m_framesFormatter);
    // The starting count is put in before the setTimeRange call below, which lowers it if the
    // range holds fewer frames.
    m_framesTextField->setIntegerValue(10);

    const struct {
        NSButton* button;
        const char* title;
        const char* action;
    } buttons[] = {
        {form.setStartButton, "Set", "setStart:"},
        {form.setMinButton, "Min", "setMin:"},
        {form.setEndButton, "Set", "setEnd:"},
        {form.setMaxButton, "Max", "setMax:"},
        {form.resetButton, "Whole Movie", "resetTimes:"},
        {form.generateButton, "Generate", "generateGrabs:"},
    };
    for (const auto& row : buttons) {
        row.button->setTitle(row.title);
        row.button->setTarget(this);
        row.button->setAction(row.action);
    }
    setView(root);
    NSNib::awaken(root, {this});
    // The time setters skip fields that don't exist yet, so the stored times are applied again
    // here to fill the fields and the limit.
    setTimeRange(timeRange());
}

std::shared_ptr<NSPopover> GeneratePopoverController::createPopoverForView(NSView* view)
{
    auto popover = PopoverController::createPopoverForView(view);
    // The Set buttons read the player's current position, so the popover has to stay open while
    // the user moves through the movie outside it.
    popover->setBehavior(NSPopoverBehavior::ApplicationDefined);
    return popover;
}

void GeneratePopoverController::setMovie(MovieRef movie)
{
    // The movie is stored before the range is set, because framesLimit reads the frame rate from
    // it.
    m_movie = std::move(movie);
    // Both ends at once: the range in between (the new start with the old end) is no range
    // the count should be held to.
    setTimeRange(CMTimeRangeFromTimeToTime(kCMTimeZero, m_movie ? m_movie->duration() : kCMTimeZero));
}

// Takes the time without comparing it with the end; setStart makes that comparison before calling.
void GeneratePopoverController::setStartTime(const CMTime& time)
{
    m_startTime = time;
    if (m_startTextField)
        m_startTextField->setStringValue(hhmmssmsDesc(time));
    updateFramesLimit();
}

void GeneratePopoverController::setEndTime(const CMTime& time)
{
    m_endTime = time;
    if (m_endTextField)
        m_endTextField->setStringValue(hhmmssmsDesc(time));
    updateFramesLimit();
}

CMTimeRange GeneratePopoverController::timeRange() const
{
    return CMTimeRangeFromTimeToTime(m_startTime, m_endTime);
}

// Stores both ends before the limit is computed once, so a count isn't cut down for a range that
// exists only halfway through the change.
void GeneratePopoverController::setTimeRange(const CMTimeRange& range)
{
    m_startTime = range.start;
    m_endTime = CMTimeRangeGetEnd(range);
    if (m_startTextField)
        m_startTextField->setStringValue(hhmmssmsDesc(m_startTime));
    if (m_endTextField)
        m_endTextField->setStringValue(hhmmssmsDesc(m_endTime));
    updateFramesLimit();
}

NSInteger GeneratePopoverController::framesCount() const
{
    if (!m_framesTextField)
        return 0;
    // Clamps again on reading, since the field may hold text not yet checked: 500 typed with a
    // limit of 250 counts as 250, and before the view exists the answer is 0.
    return std::clamp<NSInteger>(m_framesTextField->integerValue(), 0, framesLimit());
}

// The clamp uses the limit of the range in force now, so set the range first: 200 frames asked for
// while the limit is 50 stay 50 after the range grows.
void GeneratePopoverController::setFramesCount(NSInteger count)
{
    if (m_framesTextField)
        m_framesTextField->setIntegerValue(std::clamp<NSInteger>(count, 0, framesLimit()));
}

NSInteger GeneratePopoverController::framesLimit() const
{
    if (!hasPlayableMovie())
        return maximumFramesCount;
    float rate = 0;
    if (const auto asset = m_movie->avasset()) {
        // The first enabled video track decides the rate; without an asset or such a track it
        // stays 0 and the general maximum applies.
        for (const AVAssetTrack& track : asset->tracksWithMediaType(AVMediaTypeVideo)) {
            if (track.isEnabled()) {
                rate = track.nominalFrameRate();
                break;
            }
        }
    }
    const double seconds = CMTimeGetSeconds(timeRange().duration);
    // Written as negated comparisons so that NaN, which CMTimeGetSeconds gives for an invalid
    // time, is also turned away before the conversion to an integer.
    if (!(rate > 0) || !(seconds >= 0))
        return maximumFramesCount;
    // A range of whole frames, as its times are read from the file, counts them all.
    const double frames = std::floor(seconds * double(rate) + 1e-6);
    // Ten seconds at 25 frames per second give 250; 0.02 seconds give 0.5, floored to 0 and raised
    // to 1; 1000 seconds give 25000, held to 10000.
    return NSInteger(std::clamp(frames, 1.0, double(maximumFramesCount)));
}

// Only ever lowers the count: 10 becomes 4 when the range shrinks to four frames, and stays 4 when
// the range grows again.
void GeneratePopoverController::updateFramesLimit()
{
    const NSInteger limit = framesLimit();
    if (m_framesFormatter)
        m_framesFormatter->maximum = double(limit);
    if (m_framesLimitField)
        m_framesLimitField->setStringValue(localizedCountText(MB, "GeneratePopover.FramesLimitFormat", limit,
                                                              "at most %ld frames", "at most %ld frame"));
    // The count that will be used is the one shown.
    if (m_framesTextField && m_framesTextField->integerValue() > limit)
        m_framesTextField->setIntegerValue(limit);
}

// A range of 0 to 10 seconds with a count of 5 has parts of 2 seconds and gives 1, 3, 5, 7 and 9.
std::vector<CMTime> GeneratePopoverController::generationTimes() const
{
    std::vector<CMTime> times;
    for (const CMTime& time : split(timeRange(), framesCount()))
        times.push_back(time);
    return times;
}

bool GeneratePopoverController::hasPlayableMovie() const
{
    // Callers rely on this test before they dereference the movie, so the null check must come
    // first.
    return m_movie && m_movie->playable();
}

void GeneratePopoverController::setStart(NSObject*)
{
    if (!hasPlayableMovie())
        return;
    const CMTime time = m_movie->player()->currentTime();
    // The comparison is strict: a position equal to the end beeps and leaves the range as it was,
    // so this button can't make an empty or reversed range. setEnd mirrors it.
    if (time < m_endTime)
        setStartTime(time);
    else
        NSBeep();
}

void GeneratePopoverController::setEnd(NSObject*)
{
    if (!hasPlayableMovie())
        return;
    const CMTime time = m_movie->player()->currentTime();
    if (m_startTime < time)
        setEndTime(time);
    else
        NSBeep();
}

void GeneratePopoverController::setMin(NSObject*)
{
    if (hasPlayableMovie())
        setStartTime(kCMTimeZero);
}

void GeneratePopoverController::setMax(NSObject*)
{
    if (hasPlayableMovie())
        setEndTime(m_movie->duration());
}

void GeneratePopoverController::resetTimes(NSObject*)
{
    if (!hasPlayableMovie())
        return;
    // For a range inside the movie each of the two steps can only lengthen it, so the count shown
    // isn't cut on the way.
    setStartTime(kCMTimeZero);
    setEndTime(m_movie->duration());
}

void GeneratePopoverController::generateGrabs(NSObject*)
{
    // A count being typed is taken first; one the field refuses (none, or more than the range
    // has frames) goes back to the count that would be used, and the popover stays open with
    // it for the user to see, rather than grabbing a count they did not ask for.
    if (m_framesTextField && m_framesTextField->qLineEdit()->isModified()
        && !m_framesTextField->takeTypedText(m_framesTextField->qLineEdit()->text().toStdString(), false))
        return;
    if (NSView* content = isViewLoaded() ? view() : nullptr; content && content->window())
        forceEndEditing(*content->window());
    // The target is held weakly and may be gone by now; without it or an action name the click
    // does nothing more.
    if (m_action.empty() || !m_target)
        return;
    // The controller passes itself as sender, so the receiver can ask it for generationTimes.
    NSApp()->sendAction(m_action, m_target.get(), this);
}
