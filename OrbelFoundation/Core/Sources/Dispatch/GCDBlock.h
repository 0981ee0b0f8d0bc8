#pragma once

#include "OrbelFoundation/Core/Sources/Dispatch/GCDQueue.h"
#include "Platform/Dispatch/DispatchBlock.h"

#include <functional>

class NSDate;

// One cancellable dispatch block around a closure, answered by every dispatch verb so that the
// caller can cancel it, wait for it or chain work after it. Copies share the one block.
//
//     GCDBlock::async(GCDQueue::Utility(), [..] { work(); })
//         .notify(GCDQueue::Main(), [..] { show(); });
class GCDBlock {
public:
    // Makes the block; nothing is submitted.
    explicit GCDBlock(std::function<void()> closure);

    // The closure forms of the GCDQueue verbs, on the queue given first.
    static GCDBlock async(const GCDQueue& queue, std::function<void()> closure);
    static GCDBlock sync(const GCDQueue& queue, std::function<void()> closure);
    static GCDBlock after(const GCDQueue& queue, double delay, std::function<void()> closure);
    static GCDBlock barrierAsync(const GCDQueue& queue, std::function<void()> closure);
    static GCDBlock barrierSync(const GCDQueue& queue, std::function<void()> closure);

    // Runs the block now on the calling thread (a cancelled block does nothing).
    void perform() const;

    // Submits a new block made from `closure` to `queue` once this block has finished (at once
    // when it has), and answers the new block, so that chains read left to right.
    GCDBlock notify(const GCDQueue& queue, std::function<void()> closure) const;

    // A block that has not started will not run its closure; a running one is not interrupted.
    void cancel() const;

    // Waits for the block to finish, without limit.
    void wait() const;
    // Waits at most `seconds` (or until `date`): 0 when the block finished in time, non-zero
    // when the time ran out.
    long wait(double seconds) const;
    long wait(const NSDate& date) const;

    // The platform block (a new reference).
    dispatch_block_t dispatchBlock() const { return m_block; }

    friend bool operator==(const GCDBlock&, const GCDBlock&) = default;

private:
    dispatch_block_t m_block;
};
