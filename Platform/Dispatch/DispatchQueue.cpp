#include "Platform/Dispatch/DispatchQueue.h"

#include "Platform/Dispatch/DispatchInternal.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "Platform/Foundation/NSProcessInfo.h"

#include <algorithm>
#include <array>
#include <thread>

using namespace DispatchInternal;

namespace {

// A serial queue runs at most this many blocks per turn on its target before it lets the
// target's other work go first.
constexpr int serialBatch = 16;

struct GlobalQueueInfo {
    dispatch_qos_class_t qos;
    const char* label;
};

constexpr std::array<GlobalQueueInfo, qosCount> globalQueueInfo = {{
    {QOS_CLASS_USER_INTERACTIVE, "global.user-interactive"},
    {QOS_CLASS_USER_INITIATED, "global.user-initiated"},
    {QOS_CLASS_DEFAULT, "global.default"},
    {QOS_CLASS_UTILITY, "global.utility"},
    {QOS_CLASS_BACKGROUND, "global.background"},
}};

constexpr int defaultQosIndex = 2;

// The process-wide queues; never destroyed, since detached threads may use them at exit.
const std::array<dispatch_queue_t, qosCount>& globalQueues()
{
    static const auto* const queues = [] {
        auto* made = new std::array<dispatch_queue_t, qosCount>;
        for (int i = 0; i < qosCount; ++i)
            (*made)[i] = std::make_shared<dispatch_queue_s>(QueueKind::global, globalQueueInfo[i].label, i);
        return made;
    }();
    return *queues;
}

const dispatch_queue_t& mainQueue()
{
    static const auto* const queue =
        new dispatch_queue_t(std::make_shared<dispatch_queue_s>(QueueKind::main, "main-thread"));
    return *queue;
}

dispatch_queue_t targetOf(dispatch_queue_s* queue)
{
    if (queue->kind != QueueKind::serial && queue->kind != QueueKind::concurrent)
        return nullptr;
    std::lock_guard lock(queue->mutex);
    return queue->target;
}

// `queue` and the queues it runs on, nearest first.
std::vector<dispatch_queue_t> chainOf(dispatch_queue_t queue)
{
    std::vector<dispatch_queue_t> chain;
    while (queue) {
        chain.push_back(queue);
        queue = targetOf(queue.get());
    }
    return chain;
}

bool runsExclusively(QueueKind kind)
{
    return kind == QueueKind::serial || kind == QueueKind::main;
}

// Whether the calling thread already holds `queue` so that waiting for it would wait for
// itself: some serial queue (or the main queue) that `queue` runs on is running the caller, or
// the caller runs inside `queue` itself in a way that a new block of the given kind may join.
bool callerHolds(const dispatch_queue_t& queue, bool barrier)
{
    const auto chain = chainOf(queue);
    const bool onMainThread = dispatch_is_main_thread();
    for (const auto& member : chain) {
        if (member->kind == QueueKind::main && onMainThread)
            return true;
    }
    for (const Frame& frame : currentFrames()) {
        if (frame.queue == queue.get() && queue->kind == QueueKind::concurrent && (frame.barrier || !barrier))
            return true;
        for (const auto& held : chainOf(frame.queue->shared_from_this())) {
            if (!runsExclusively(held->kind))
                continue;
            if (std::any_of(chain.begin(), chain.end(), [&](const dispatch_queue_t& m) { return m == held; }))
                return true;
        }
    }
    return false;
}

void runInline(const dispatch_queue_t& queue, const dispatch_block_t& block, bool barrier)
{
    FrameScope frame(queue.get(), barrier);
    block();
}

// Gives back a queue claimed by tryEnterInline, also when the block throws.
class InlineClaim {
public:
    InlineClaim(dispatch_queue_s& queue, bool barrier) : m_queue(queue), m_barrier(barrier) {}
    ~InlineClaim() { m_queue.leaveInline(m_barrier); }
    InlineClaim(const InlineClaim&) = delete;
    InlineClaim& operator=(const InlineClaim&) = delete;

private:
    dispatch_queue_s& m_queue;
    bool m_barrier;
};

void syncOn(const dispatch_queue_t& queue, const dispatch_block_t& block, bool barrier)
{
    if (!queue || !block)
        return;
    if (queue->kind == QueueKind::global || callerHolds(queue, barrier)) {
        runInline(queue, block, barrier);
        return;
    }
    // Like a lock: when the queue is free, the caller runs the block itself, with no thread hop.
    if (queue->tryEnterInline(barrier)) {
        InlineClaim claim(*queue, barrier);
        runInline(queue, block, barrier);
        return;
    }
    struct Done {
        std::mutex mutex;
        std::condition_variable condition;
        bool done = false;
    };
    auto done = std::make_shared<Done>();
    queue->submit(
        [block, done] {
            block();
            std::lock_guard lock(done->mutex);
            done->done = true;
            done->condition.notify_all();
        },
        barrier);
    BlockingScope blocking;
    std::unique_lock lock(done->mutex);
    done->condition.wait(lock, [&] { return done->done; });
}

} // namespace

// --- dispatch_queue_s -----------------------------------------------------------------------

dispatch_queue_s::dispatch_queue_s(QueueKind kind, std::string label, int qosIndex)
    : kind(kind), label(std::move(label)), qosIndex(qosIndex)
{
}

dispatch_queue_s::~dispatch_queue_s()
{
    for (auto& [key, specific] : specifics) {
        if (specific.destructor && specific.context)
            specific.destructor(specific.context);
    }
}

void dispatch_queue_s::submit(Work work, bool barrier)
{
    switch (kind) {
    case QueueKind::main: mainQueueSubmit(std::move(work)); return;
    case QueueKind::global: poolSubmit(this, qosIndex, std::move(work)); return;
    case QueueKind::serial: {
        std::lock_guard lock(mutex);
        items.push_back(Item{std::move(work), false});
        if (!drainScheduled) {
            drainScheduled = true;
            forwardLocked([self = shared_from_this()] { self->drainSerial(); });
        }
        return;
    }
    case QueueKind::concurrent: {
        std::lock_guard lock(mutex);
        items.push_back(Item{std::move(work), barrier});
        pumpConcurrentLocked();
        return;
    }
    }
}

// Hands work to the target. Called with the queue's lock held: locks are always taken from a
// queue towards its targets, never the other way, so this cannot deadlock; and it keeps the
// order in which this queue hands out its work.
void dispatch_queue_s::forwardLocked(Work work)
{
    const dispatch_queue_t& to = target ? target : globalQueues()[defaultQosIndex];
    to->submit(std::move(work), false);
}

void dispatch_queue_s::drainSerial()
{
    for (int ran = 0; ran < serialBatch; ++ran) {
        Item item{nullptr, false};
        {
            std::lock_guard lock(mutex);
            if (items.empty()) {
                drainScheduled = false;
                return;
            }
            item = std::move(items.front());
            items.pop_front();
        }
        {
            FrameScope frame(this, false);
            item.work();
        }
    }
    std::lock_guard lock(mutex);
    if (items.empty()) {
        drainScheduled = false;
        return;
    }
    forwardLocked([self = shared_from_this()] { self->drainSerial(); });
}

void dispatch_queue_s::pumpConcurrentLocked()
{
    while (!items.empty() && !barrierRunning) {
        const bool barrier = items.front().barrier;
        if (barrier && running > 0)
            return;
        Item item = std::move(items.front());
        items.pop_front();
        if (barrier)
            barrierRunning = true;
        else
            ++running;
        forwardLocked([self = shared_from_this(), work = std::move(item.work), barrier] {
            {
                FrameScope frame(self.get(), barrier);
                work();
            }
            self->concurrentItemDone(barrier);
        });
        if (barrier)
            return;
    }
}

bool dispatch_queue_s::tryEnterInline(bool barrier)
{
    if (kind != QueueKind::serial && kind != QueueKind::concurrent)
        return false;
    std::lock_guard lock(mutex);
    // Deeper chains (a serial target, the main queue) have rules of their own: those syncs go
    // through the queue.
    if (target && target->kind != QueueKind::global)
        return false;
    if (!items.empty())
        return false;
    if (kind == QueueKind::serial) {
        if (drainScheduled)
            return false;
        drainScheduled = true;
        return true;
    }
    if (barrierRunning || (barrier && running > 0))
        return false;
    if (barrier)
        barrierRunning = true;
    else
        ++running;
    return true;
}

void dispatch_queue_s::leaveInline(bool barrier)
{
    if (kind == QueueKind::concurrent) {
        concurrentItemDone(barrier);
        return;
    }
    std::lock_guard lock(mutex);
    if (items.empty()) {
        drainScheduled = false;
        return;
    }
    // Work arrived meanwhile: the queue stays claimed and its drain goes to the target.
    forwardLocked([self = shared_from_this()] { self->drainSerial(); });
}

void dispatch_queue_s::concurrentItemDone(bool barrier)
{
    std::lock_guard lock(mutex);
    if (barrier)
        barrierRunning = false;
    else
        --running;
    pumpConcurrentLocked();
}

// --- Public interface -----------------------------------------------------------------------

dispatch_queue_t dispatch_get_main_queue()
{
    return mainQueue();
}

dispatch_queue_t dispatch_get_global_queue(long identifier, unsigned long flags)
{
    if (flags != 0)
        return nullptr;
    if (identifier == static_cast<long>(QOS_CLASS_UNSPECIFIED))
        return globalQueues()[defaultQosIndex];
    for (int i = 0; i < qosCount; ++i) {
        if (identifier == static_cast<long>(globalQueueInfo[i].qos))
            return globalQueues()[i];
    }
    return nullptr;
}

dispatch_queue_t dispatch_queue_create(const char* label, dispatch_queue_attr_t attr)
{
    auto queue = std::make_shared<dispatch_queue_s>(
        attr == DISPATCH_QUEUE_CONCURRENT ? QueueKind::concurrent : QueueKind::serial, label ? label : "");
    queue->target = globalQueues()[defaultQosIndex];
    return queue;
}

const char* dispatch_queue_get_label(const dispatch_queue_t& queue)
{
    return queue ? queue->label.c_str() : "";
}

void dispatch_set_target_queue(const dispatch_queue_t& queue, const dispatch_queue_t& target)
{
    if (!queue || (queue->kind != QueueKind::serial && queue->kind != QueueKind::concurrent))
        return;
    const dispatch_queue_t newTarget = target ? target : globalQueues()[defaultQosIndex];
    for (const auto& member : chainOf(newTarget)) {
        if (member == queue)
            return; // the queue would run on itself
    }
    std::lock_guard lock(queue->mutex);
    queue->target = newTarget;
}

void dispatch_async(const dispatch_queue_t& queue, const dispatch_block_t& block)
{
    if (!queue || !block)
        return;
    queue->submit([block] { block(); }, false);
}

void dispatch_barrier_async(const dispatch_queue_t& queue, const dispatch_block_t& block)
{
    if (!queue || !block)
        return;
    queue->submit([block] { block(); }, true);
}

void dispatch_sync(const dispatch_queue_t& queue, const dispatch_block_t& block)
{
    syncOn(queue, block, false);
}

void dispatch_barrier_sync(const dispatch_queue_t& queue, const dispatch_block_t& block)
{
    syncOn(queue, block, true);
}

void dispatch_after(dispatch_time_t when, const dispatch_queue_t& queue, const dispatch_block_t& block)
{
    if (!queue || !block || when == DISPATCH_TIME_FOREVER)
        return;
    if (when == DISPATCH_TIME_NOW || when <= dispatch_time_now_nanoseconds()) {
        dispatch_async(queue, block);
        return;
    }
    timerSchedule(when, [queue, block] { dispatch_async(queue, block); });
}

void dispatch_apply(std::size_t iterations, const dispatch_queue_t& queue,
                    const std::function<void(std::size_t)>& block)
{
    if (iterations == 0 || !queue || !block)
        return;
    if (runsExclusively(queue->kind)) {
        dispatch_sync(queue, [&] {
            for (std::size_t i = 0; i < iterations; ++i)
                block(i);
        });
        return;
    }
    if (queue->kind == QueueKind::concurrent && callerHolds(queue, true)) {
        // The caller runs alone on the queue (a barrier, or a serial queue the queue runs on):
        // helpers could not start before it returns.
        FrameScope frame(queue.get(), true);
        for (std::size_t i = 0; i < iterations; ++i)
            block(i);
        return;
    }

    // Helpers take indexes until none is left; a helper that starts late finds none and never
    // touches `block`, so the shared state may outlive this call but `block` need not.
    struct State {
        std::size_t iterations;
        const std::function<void(std::size_t)>* block;
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> completed{0};
        std::mutex mutex;
        std::condition_variable allDone;
        bool done = false;

        void work()
        {
            for (;;) {
                std::size_t index = next.load();
                do {
                    if (index >= iterations)
                        return;
                } while (!next.compare_exchange_weak(index, index + 1));
                (*block)(index);
                if (completed.fetch_add(1) + 1 == iterations) {
                    std::lock_guard lock(mutex);
                    done = true;
                    allDone.notify_all();
                }
            }
        }
    };
    auto state = std::make_shared<State>();
    state->iterations = iterations;
    state->block = &block;

    const std::size_t width = std::min<std::size_t>(
        iterations, std::max<std::size_t>(2, NSProcessInfo::processInfo().activeProcessorCount()));
    // On a global queue the caller works too; a created concurrent queue keeps its barriers,
    // so there every piece goes through the queue.
    const bool callerWorks = queue->kind == QueueKind::global;
    const std::size_t helpers = callerWorks ? width - 1 : width;
    for (std::size_t i = 0; i < helpers; ++i)
        queue->submit([state] { state->work(); }, false);
    if (callerWorks) {
        FrameScope frame(queue.get(), false);
        state->work();
    }
    BlockingScope blocking;
    std::unique_lock lock(state->mutex);
    state->allDone.wait(lock, [&] { return state->done; });
}

void dispatch_queue_set_specific(const dispatch_queue_t& queue, const void* key, void* context,
                                 dispatch_function_t destructor)
{
    if (!queue || !key)
        return;
    dispatch_queue_s::Specific previous{nullptr, nullptr};
    {
        std::lock_guard lock(queue->mutex);
        const auto found = queue->specifics.find(key);
        if (found != queue->specifics.end()) {
            previous = found->second;
            queue->specifics.erase(found);
        }
        if (context)
            queue->specifics.emplace(key, dispatch_queue_s::Specific{context, destructor});
    }
    if (previous.destructor && previous.context)
        previous.destructor(previous.context);
}

void* dispatch_queue_get_specific(const dispatch_queue_t& queue, const void* key)
{
    if (!queue || !key)
        return nullptr;
    std::lock_guard lock(queue->mutex);
    const auto found = queue->specifics.find(key);
    return found == queue->specifics.end() ? nullptr : found->second.context;
}

void* dispatch_get_specific(const void* key)
{
    if (!key)
        return nullptr;
    const auto& frames = currentFrames();
    dispatch_queue_t queue;
    if (!frames.empty())
        queue = frames.back().queue->shared_from_this();
    else if (dispatch_is_main_thread())
        queue = mainQueue();
    for (const auto& member : chainOf(queue)) {
        if (void* context = dispatch_queue_get_specific(member, key))
            return context;
    }
    return nullptr;
}
