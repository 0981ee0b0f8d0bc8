#pragma once

#include <functional>

namespace OrbelTest {

// Runs the Qt event loop (timers, animations, queued calls) until the condition holds or the
// time is up; answers the condition.
bool runEventLoopUntil(const std::function<bool()>& condition, int timeoutMilliseconds);

// Runs the Qt event loop for that long.
void runEventLoopFor(int milliseconds);

} // namespace OrbelTest
