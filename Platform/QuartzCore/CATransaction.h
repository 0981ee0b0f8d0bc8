#pragma once

#include "Platform/QuartzCore/CAMediaTimingFunction.h"

#include <functional>

// Groups layer changes. Each thread has its own stack of open transactions; a setting made in
// a transaction holds until its commit and is seen by the transactions opened inside it, unless
// they make their own. Outside any transaction the defaults hold: actions enabled, a duration
// of 0.25 seconds, the default timing function.
class CATransaction {
public:
    static void begin();
    // Closes the innermost transaction. Its completion block runs now when no animation added
    // while it was open is still running, else when the last of them ends or is removed. A
    // commit without a transaction does nothing.
    static void commit();
    // How many transactions are open on this thread.
    static int depth();

    static bool disableActions();
    static void setDisableActions(bool disable);
    static double animationDuration();
    static void setAnimationDuration(double seconds);
    static CAMediaTimingFunctionRef animationTimingFunction();
    static void setAnimationTimingFunction(const CAMediaTimingFunctionRef& function);
    // Run once when the innermost open transaction has committed and every animation added while
    // it was open (in transactions nested in it too) has ended; at once when none is open.
    static void setCompletionBlock(std::function<void()> block);
};
