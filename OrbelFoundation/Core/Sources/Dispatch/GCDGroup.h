#pragma once

#include "OrbelFoundation/Core/Sources/Dispatch/GCDQueue.h"
#include "Platform/Dispatch/DispatchGroup.h"

#include <functional>

class NSDate;

// A dispatch group. Copies share the one group; equality is identity.
class GCDGroup {
public:
    GCDGroup();

    // Runs `closure` on `queue`, counted by the group; answers this group.
    GCDGroup async(const GCDQueue& queue, std::function<void()> closure) const;
    void enter() const;
    void leave() const;
    // Runs `closure` on `queue` once nothing is outstanding.
    void notify(const GCDQueue& queue, std::function<void()> closure) const;

    void wait() const;
    // 0 when everything finished in time, non-zero when the time ran out.
    long wait(double seconds) const;
    long wait(const NSDate& date) const;

    // The platform group (a new reference).
    dispatch_group_t dispatchGroup() const { return m_group; }

    friend bool operator==(const GCDGroup&, const GCDGroup&) = default;

private:
    dispatch_group_t m_group;
};
