#pragma once

#include "Platform/Foundation/NSDate.h"

#include <string_view>

class NSObject;

// User-defaults keys of the rater: the earliest date at which it may ask again, and the
// version number the user rated or declined.
inline constexpr std::string_view RaterWakeUpDateKey = "RaterWakeUpDateKey";
inline constexpr std::string_view RaterRatedVersionKey = "RaterVersionWasRated";

// Asks the user, once per version, to rate the application in its store. Never on the launch
// right after an update (the first launch is one), never again for a version the user rated
// or declined; "remind me later" postpones the question by two days. All the state lives in
// the two keys above; the rater holds nothing. Main thread only.
class ApplicationRater {
public:
    static ApplicationRater& sharedRater();
    // What the application calls once launching has finished.
    static void showSharedWindowIfNeeds(NSObject* sender = nullptr);

    virtual ~ApplicationRater() = default;

    // The stored wake-up date; yesterday when there is none (or something else is stored).
    virtual NSDate wakeUpDate() const;
    // Whether the number stored is exactly the running version's.
    virtual bool versionWasRated() const;
    virtual bool needsProposition() const;

    // Shows the alert and stores the answer, whatever the state.
    virtual void showWindow(NSObject* sender = nullptr);
    virtual void showWindowIfNeed(NSObject* sender = nullptr);

protected:
    ApplicationRater() = default;
};
