#pragma once

#include "Platform/Dispatch/DispatchQueue.h"

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

class GCDBlock;

// Names the queue a piece of work runs on: the main queue, one of the five global queues by
// quality of service, or a queue made here with a label (Custom).
//
// The cases are static factory functions, so call sites read
//     GCDBlock::async(GCDQueue::Main(), [..] { .. });
//     const GCDQueue exportQueue = GCDQueue::createSerial("export");
// Main() and the global cases hold nothing: their platform queue is looked up each time.
// Custom holds a reference to its queue: copies share it, the last one lets it go.
//
// Equality: the same case without a value, or two Custom values holding the very same queue
// (identity, not label). A Custom holding the main queue object differs from Main().
class GCDQueue {
public:
    enum class Case { Main, UserInteractive, UserInitiated, Default, Utility, Background, Custom };

    static GCDQueue Main() { return GCDQueue(Case::Main); }
    static GCDQueue UserInteractive() { return GCDQueue(Case::UserInteractive); }
    static GCDQueue UserInitiated() { return GCDQueue(Case::UserInitiated); }
    static GCDQueue Default() { return GCDQueue(Case::Default); }
    static GCDQueue Utility() { return GCDQueue(Case::Utility); }
    static GCDQueue Background() { return GCDQueue(Case::Background); }
    // A null queue gives a Custom whose verbs do nothing.
    static GCDQueue Custom(dispatch_queue_t queue) { return GCDQueue(Case::Custom, std::move(queue)); }

    Case kind() const { return m_case; }

    // The platform queue of the case (a new reference).
    dispatch_queue_t dispatchQueue() const;

    static GCDQueue createSerial(const std::string& label);
    static GCDQueue createSerial(const std::string& label, const GCDQueue& targetQueue);
    static GCDQueue createConcurrent(const std::string& label);
    static GCDQueue createConcurrent(const std::string& label, const GCDQueue& targetQueue);

    // Dispatch verbs. The closure forms wrap the closure in a new GCDBlock; the block forms
    // submit the given block. Both answer the submitted block.
    GCDBlock async(std::function<void()> closure) const;
    GCDBlock async(const GCDBlock& block) const;
    GCDBlock sync(std::function<void()> closure) const;
    GCDBlock sync(const GCDBlock& block) const;
    // `delay` in seconds from now, taken when called; 0 or less runs as soon as possible, still
    // asynchronously.
    GCDBlock after(double delay, std::function<void()> closure) const;
    GCDBlock after(double delay, const GCDBlock& block) const;
    GCDBlock barrierAsync(std::function<void()> closure) const;
    GCDBlock barrierAsync(const GCDBlock& block) const;
    GCDBlock barrierSync(std::function<void()> closure) const;
    GCDBlock barrierSync(const GCDBlock& block) const;

    // Calls `block(iteration)` for every iteration 0 ..< count through this queue and returns
    // when all have returned. Counts beyond the largest signed 64-bit value are cut to it.
    template <class T, class F>
    requires(std::unsigned_integral<T> && !std::same_as<T, bool> && std::invocable<F&, T>) void apply(T count,
                                                                                                      F&& block) const
    {
        const std::uint64_t iterations = applyIterationCount(static_cast<std::uint64_t>(count));
        if (iterations == 0)
            return;
        dispatch_apply(static_cast<std::size_t>(iterations), dispatchQueue(),
                       [&block](std::size_t i) { block(static_cast<T>(i)); });
    }

    // The iteration count apply() runs for a requested count: at most the largest signed
    // 64-bit value.
    static constexpr std::uint64_t applyIterationCount(std::uint64_t count)
    {
        return std::min<std::uint64_t>(count, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
    }

    // Whether the calling code runs on this queue (directly, or on a queue that targets it).
    bool isCurrentExecutionContext() const;

    friend bool operator==(const GCDQueue& a, const GCDQueue& b)
    {
        if (a.m_case != b.m_case)
            return false;
        return a.m_case != Case::Custom || a.m_queue == b.m_queue;
    }

private:
    explicit GCDQueue(Case c, dispatch_queue_t queue = nullptr) : m_case(c), m_queue(std::move(queue)) {}
    static GCDQueue createCustom(bool isConcurrent, const std::string& label,
                                 const std::optional<GCDQueue>& targetQueue);

    Case m_case;
    dispatch_queue_t m_queue; // Custom only
};

#include "OrbelFoundation/Core/Sources/Dispatch/GCDBlock.h"
