#pragma once

#include "Platform/AppKit/NSAnimationContext.h"

#include <functional>
#include <vector>

struct NSAnimationContexts {
    using Changes = std::function<void(NSAnimationContext&)>;

    // One animation group with the changes and no completion handler.
    static void runAnimationGroup(const Changes& changes);

    // Runs the groups one after another: the first at once, inside the call, and each next one
    // when the previous group's animations have completed. A group that lasts no time still
    // takes its turn: its changes apply in order, and the next group follows it. An empty list
    // does nothing.
    static void runSequentialGroups(const std::vector<Changes>& groups);
};
