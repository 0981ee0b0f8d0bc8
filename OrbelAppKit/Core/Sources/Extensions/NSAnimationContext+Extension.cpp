#include "OrbelAppKit/Core/Sources/Extensions/NSAnimationContext+Extension.h"

void NSAnimationContexts::runAnimationGroup(const Changes& changes)
{
    NSAnimationContext::runAnimationGroup(changes, nullptr);
}

void NSAnimationContexts::runSequentialGroups(const std::vector<Changes>& groups)
{
    if (groups.empty())
        return;
    // Built from the last group to the first, so that each step holds the one after it; the
    // last step runs without a completion handler.
    std::function<void()> next;
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        const Changes changes = *it;
        next = [changes, following = std::move(next)] { NSAnimationContext::runAnimationGroup(changes, following); };
    }
    next();
}
