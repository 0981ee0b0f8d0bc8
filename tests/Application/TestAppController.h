#pragma once

#include "Kadrix/Core/Sources/Application/AppController.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Launch.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"

#include <optional>

namespace KadrixTest {

// The delegate with the batch window's state and the task count under the test's control.
// The welcome window (a web view) is only noted; the rating prompt runs for real and meets the
// test's dialog script, if any.
class TestAppController : public AppController {
public:
    bool hasVisibleBatchWindow() const override
    {
        return batchWindowVisible ? *batchWindowVisible : AppController::hasVisibleBatchWindow();
    }
    NSInteger processingTasksCount() const override { return tasks; }
    void showWelcomeWindowIfUpdated() override
    {
        if (didUpdateVersion(Defaults))
            ++welcomeShown;
    }

    // None: the real batch window's state.
    std::optional<bool> batchWindowVisible = false;
    NSInteger tasks = 0;
    int welcomeShown = 0;
};

} // namespace KadrixTest
