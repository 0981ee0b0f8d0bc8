#pragma once

#include <functional>
#include <memory>
#include <vector>

// What ties animations to the transactions they were added in: each open transaction has one
// group; an animation holds the groups of every transaction open when it was added and leaves
// them when it ends or is removed. A group runs its transaction's completion block once the
// transaction has committed and no animation holds it any more. Main thread only, like layers.
class CATransactionGroup {
public:
    void setCompletion(std::function<void()> completion) { m_completion = std::move(completion); }
    void enter() { ++m_pending; }
    void leave();
    void commit();

private:
    void finishIfDone();

    std::function<void()> m_completion;
    int m_pending = 0;
    bool m_committed = false;
    bool m_finished = false;
};

using CATransactionGroupRef = std::shared_ptr<CATransactionGroup>;

// The groups of the transactions open on this thread, outermost first.
std::vector<CATransactionGroupRef> CATransactionOpenGroups();
