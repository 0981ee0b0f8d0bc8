#include "Kadrix/Core/Sources/Document/GeneratePopoverController.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSViewController+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSWindow+Extension.h"
#include "OrbelGraphics/Media/CMTimeRange+Media.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSNumberFormatter.h"
#include "Platform/AppKit/NSSound.h"
#include "Platform/AppKit/NSWindow.h"

#include "ui_GeneratePopover.h"

#include <algorithm>

GeneratePopoverController::GeneratePopoverController()
{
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
    for (NSTextField* field : {m_startTextField, m_endTextField}) {
        field->setEditable(false);
        field->setSelectable(true);
    }
    auto formatter = std::make_shared<NSNumberFormatter>();
    formatter->allowsFloats = false;
    formatter->minimum = 1;
    formatter->maximum = double(maximumFramesCount);
    m_framesTextField->setFormatter(formatter);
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
    setStartTime(m_startTime);
    setEndTime(m_endTime);
}

std::shared_ptr<NSPopover> GeneratePopoverController::createPopoverForView(NSView* view)
{
    auto popover = PopoverController::createPopoverForView(view);
    popover->setBehavior(NSPopoverBehavior::ApplicationDefined);
    return popover;
}

void GeneratePopoverController::setMovie(MovieRef movie)
{
    m_movie = std::move(movie);
    setStartTime(kCMTimeZero);
    setEndTime(m_movie ? m_movie->duration() : kCMTimeZero);
}

void GeneratePopoverController::setStartTime(const CMTime& time)
{
    m_startTime = time;
    if (m_startTextField)
        m_startTextField->setStringValue(hhmmssmsDesc(time));
}

void GeneratePopoverController::setEndTime(const CMTime& time)
{
    m_endTime = time;
    if (m_endTextField)
        m_endTextField->setStringValue(hhmmssmsDesc(time));
}

CMTimeRange GeneratePopoverController::timeRange() const
{
    return CMTimeRangeFromTimeToTime(m_startTime, m_endTime);
}

void GeneratePopoverController::setTimeRange(const CMTimeRange& range)
{
    setStartTime(range.start);
    setEndTime(CMTimeRangeGetEnd(range));
}

NSInteger GeneratePopoverController::framesCount() const
{
    if (!m_framesTextField)
        return 0;
    return std::clamp<NSInteger>(m_framesTextField->integerValue(), 0, maximumFramesCount);
}

void GeneratePopoverController::setFramesCount(NSInteger count)
{
    if (m_framesTextField)
        m_framesTextField->setIntegerValue(std::clamp<NSInteger>(count, 0, maximumFramesCount));
}

std::vector<CMTime> GeneratePopoverController::generationTimes() const
{
    std::vector<CMTime> times;
    for (const CMTime& time : split(timeRange(), framesCount()))
        times.push_back(time);
    return times;
}

bool GeneratePopoverController::hasPlayableMovie() const
{
    return m_movie && m_movie->playable();
}

void GeneratePopoverController::setStart(NSObject*)
{
    if (!hasPlayableMovie())
        return;
    const CMTime time = m_movie->player()->currentTime();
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
    setStartTime(kCMTimeZero);
    setEndTime(m_movie->duration());
}

void GeneratePopoverController::generateGrabs(NSObject*)
{
    if (NSView* content = isViewLoaded() ? view() : nullptr; content && content->window())
        forceEndEditing(*content->window());
    if (m_action.empty() || !m_target)
        return;
    NSApp()->sendAction(m_action, m_target.get(), this);
}
