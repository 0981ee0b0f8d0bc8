#pragma once

#include <QVariant>

#include <functional>
#include <string>

class WKWebView;

namespace OrbelTest {

// Chromium's sandbox cannot start as root, which is how the tests run in CI; the tests (never
// the program) turn it off. Call before the first web view is made.
void allowWebEngineWithoutSandbox();

// Runs the event loop until the condition holds or the time is up; answers the condition.
bool runUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 20000);

// Waits for the view's current load to finish.
bool waitForLoad(WKWebView& view);

// The script's result, waiting for it; invalid when it failed or took too long.
QVariant evaluate(WKWebView& view, const std::string& script);

} // namespace OrbelTest
