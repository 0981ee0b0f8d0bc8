/*
 * Decides whether to ask for a rating and turns the answer into stored state that steers the next
 * decision. The launch entry point goes through showWindowIfNeed to needsProposition, and only a
 * yes there leads to the modal alert of showWindow. That alert writes either a version number,
 * read back by versionWasRated, or a date, read back by wakeUpDate.
 */
#include "OrbelAppKit/Core/Sources/Components/ApplicationRater/ApplicationRater.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSWorkspace+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/OAKit.h"
#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Launch.h"
#include "OrbelFoundation/Core/Sources/Text/NSDate+Dates.h"
#include "Platform/AppKit/NSAlert.h"
#include "Platform/Foundation/NSUserDefaults.h"

namespace {

// An alert numbers its buttons from 1000 in the order they are added, so these three values hold
// only while showWindow adds rate, cancel and remind in that order.
constexpr NSModalResponse RateAnswer = 1000;
constexpr NSModalResponse CancelAnswer = 1001;
constexpr NSModalResponse RemindAnswer = 1002;

std::shared_ptr<NSUserDefaults> defaults()
{
    return NSUserDefaults::standardUserDefaults();
}

} // namespace

ApplicationRater& ApplicationRater::sharedRater()
{
    static ApplicationRater* const rater = new ApplicationRater; // lives for the whole run
    return *rater;
}

void ApplicationRater::showSharedWindowIfNeeds(NSObject*)
{
    sharedRater().showWindowIfNeed(nullptr);
}

NSDate ApplicationRater::wakeUpDate() const
{
    const auto value = defaults()->objectForKey(std::string(RaterWakeUpDateKey));
    if (value && value->date())
        return *value->date();
    // Yesterday lies before now, so a missing date passes the test in needsProposition and delays
    // nothing.
    return yesterday();
}

bool ApplicationRater::versionWasRated() const
{
    const auto value = defaults()->objectForKey(std::string(RaterRatedVersionKey));
    // A boolean is a number to the defaults but never a version that was rated.
    if (!value || !value->number() || value->number()->isBoolean())
        return false;
    // Exact equality of doubles works here because showWindow stores the result of the same
    // versionNumber call. A different number, higher or lower, counts as not rated.
    return value->number()->doubleValue() == versionNumber(*NSBundle::mainBundle());
}

bool ApplicationRater::needsProposition() const
{
    if (didUpdateVersion(defaults()))
        return false;
    if (versionWasRated())
        return false;
    // The date itself is included: a wake-up date equal to now already allows the question.
    return wakeUpDate() <= now();
}

void ApplicationRater::showWindowIfNeed(NSObject*)
{
    if (needsProposition())
        showWindow(nullptr);
}

void ApplicationRater::showWindow(NSObject*)
{
    const auto texts = OAKit::bundle();
    const auto application = NSBundle::mainBundle();
    const std::string applicationName = name(*application);
    NSAlert alert;
    alert.messageText = local(*texts, "ApplicationRater.MessageTitle", applicationName);
    alert.informativeText = local(*texts, "ApplicationRater.MessageText", applicationName);
    alert.addButtonWithTitle(local(*texts, "ApplicationRater.RateButton"));
    alert.addButtonWithTitle(local(*texts, "ApplicationRater.CancelButton"));
    alert.addButtonWithTitle(local(*texts, "ApplicationRater.RemindButton"));

    switch (alert.runModal()) {
    case RateAnswer:
        defaults()->setDouble(versionNumber(*application), std::string(RaterRatedVersionKey));
        openAppStorePage(NSWorkspace::sharedWorkspace());
        break;
    // Declining stores the same number as rating does, so the two answers silence the question
    // alike and cannot be told apart later.
    case CancelAnswer: defaults()->setDouble(versionNumber(*application), std::string(RaterRatedVersionKey)); break;
    case RemindAnswer:
        // An answer given on Monday makes the question possible again from Wednesday at the same
        // time. If no date can be computed, the key is removed and wakeUpDate falls back to
        // yesterday, so the date no longer holds the question back.
        if (const auto wakeUp = dateByAddingDays(now(), 2))
            defaults()->setObject(*wakeUp, std::string(RaterWakeUpDateKey));
        else
            defaults()->removeObjectForKey(std::string(RaterWakeUpDateKey));
        break;
    // Another response stores nothing, so the question stays as due as it was.
    default: break;
    }
}
