#pragma once

#include "Platform/QuartzCore/CATransaction.h"

#include <functional>

struct CATransactions {
    // Runs the work in a transaction of its own with implicit actions switched off: the layer
    // changes it makes take effect at once. The work has run when the call returns.
    static void disableAnimation(const std::function<void()>& work);
    // Runs the work in a transaction of its own whose animations last `duration` seconds.
    static void animateWithDuration(double duration, const std::function<void()>& work);
};
