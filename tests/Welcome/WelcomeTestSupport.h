#pragma once

#include <QVariant>

#include <functional>
#include <string>

class WKWebView;

namespace OrbelTest {

// Chromium's sandbox cannot start as root, which is how the tests run in CI; the tests (never
// the program) turn it off. Call before the first web view is made.
void allowWebEngineWithoutSandbox();

// How long a test waits for a page: WebEngine starts slowly on a loaded machine.
inline constexpr int pagePatienceMilliseconds = 20000;

// Waits for the view's current load to finish.
bool waitForLoad(WKWebView& view);

// The script's result, waiting for it; invalid when it failed or took too long.
QVariant evaluate(WKWebView& view, const std::string& script);

} // namespace OrbelTest
