#include "tests/Welcome/WelcomeTestSupport.h"

#include "OrbelAppKit/Core/Sources/Components/Welcome/WKWebView.h"
#include "tests/Support/EventLoop.h"

#include <cstdlib>
#include <memory>
#include <optional>

namespace OrbelTest {

void allowWebEngineWithoutSandbox()
{
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
}

bool waitForLoad(WKWebView& view)
{
    return runEventLoopUntil([&] { return !view.isLoading(); }, pagePatienceMilliseconds);
}

QVariant evaluate(WKWebView& view, const std::string& script)
{
    auto answer = std::make_shared<std::optional<QVariant>>();
    view.evaluateJavaScript(script, [answer](const QVariant& result) { *answer = result; });
    if (!runEventLoopUntil([&] { return answer->has_value(); }, pagePatienceMilliseconds))
        return {};
    return **answer;
}

} // namespace OrbelTest

#if defined(__SANITIZE_ADDRESS__)
// Chromium inside Qt WebEngine is not instrumented and frees some objects with a sized delete
// whose size differs from the allocation's (a base class pointer); AddressSanitizer would stop
// every web view there. Only that check is off, only in these programs: the environment's
// ASAN_OPTIONS still apply on top of it.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

// Chromium keeps objects for the life of the process that it never frees at exit. Added to the
// suppressions file that LSAN_OPTIONS names.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore\n";
}
#endif
