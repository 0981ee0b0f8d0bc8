#pragma once

#include "OrbelAppKit/Core/Sources/Components/PopoverController/PopoverController.h"
#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "Platform/AppKit/NSNumberFormatter.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/CoreMedia/CMTime.h"
#include "Platform/CoreMedia/CMTimeRange.h"

#include <memory>
#include <string>
#include <vector>

// The popover of a document's automatic grabs: a part of the movie (start and end times, set
// from the player's position or to the movie's ends) and a number of frames spread over it.
// It makes no grab: starting the generation sends its action to its target (the document),
// which asks for generationTimes. The view comes from the form "GeneratePopover".
class GeneratePopoverController : public PopoverController {
public:
    // The frame count field accepts no more than this: each frame is a full decode, and a count
    // typed by mistake (a billion) must not stall the program.
    static constexpr NSInteger maximumFramesCount = 10000;

    GeneratePopoverController();
    ~GeneratePopoverController() override;

    std::string className() const override { return "GeneratePopoverController"; }

    void loadView() override;
    // Closes only when the program closes it (application-defined behaviour).
    std::shared_ptr<NSPopover> createPopoverForView(NSView* view) override;

    NSObject* target() const { return m_target.get(); }
    void setTarget(NSObject* target) { m_target.reset(target); }
    const std::string& action() const { return m_action; }
    void setAction(const std::string& action) { m_action = action; }

    const MovieRef& movie() const { return m_movie; }
    // Every assignment puts the range back to the whole movie (zero without one).
    void setMovie(MovieRef movie);

    const CMTime& startTime() const { return m_startTime; }
    void setStartTime(const CMTime& time);
    const CMTime& endTime() const { return m_endTime; }
    void setEndTime(const CMTime& time);
    CMTimeRange timeRange() const;
    void setTimeRange(const CMTimeRange& range);

    // The number in the frame field, within 0 ... framesLimit().
    NSInteger framesCount() const;
    void setFramesCount(NSInteger count);
    // The most frames the range can give: the movie's frames in it (at its nominal frame rate),
    // at least 1, at most maximumFramesCount; maximumFramesCount when the rate is not known. The
    // frame field's formatter refuses a count outside 1 ... framesLimit(), and a change of the
    // range that leaves fewer frames brings the count shown down to the limit: more grabs would
    // only repeat frames.
    NSInteger framesLimit() const;

    // The middles of framesCount equal parts of the range, in increasing order; range and count
    // are read now.
    std::vector<CMTime> generationTimes() const;

    void setStart(NSObject* sender);
    void setEnd(NSObject* sender);
    void setMin(NSObject* sender);
    void setMax(NSObject* sender);
    void resetTimes(NSObject* sender);
    void generateGrabs(NSObject* sender);

    NSTextField* startTextField() const { return m_startTextField; }
    NSTextField* endTextField() const { return m_endTextField; }
    NSTextField* framesTextField() const { return m_framesTextField; }
    // Says how many frames the range allows.
    NSTextField* framesLimitField() const { return m_framesLimitField; }

private:
    bool hasPlayableMovie() const;
    // Brings the formatter, the limit's text and the count shown in line with the range.
    void updateFramesLimit();

    NSWeak<NSObject> m_target;
    std::string m_action;
    MovieRef m_movie;
    CMTime m_startTime = kCMTimeZero;
    CMTime m_endTime = kCMTimeZero;
    NSTextField* m_startTextField = nullptr;
    NSTextField* m_endTextField = nullptr;
    NSTextField* m_framesTextField = nullptr;
    NSTextField* m_framesLimitField = nullptr;
    std::shared_ptr<NSNumberFormatter> m_framesFormatter;
};
