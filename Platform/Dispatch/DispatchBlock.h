#pragma once

#include "Platform/Dispatch/DispatchObject.h"
#include "Platform/Dispatch/DispatchTime.h"

#include <concepts>
#include <cstddef>
#include <functional>
#include <type_traits>

// A dispatch block: a reference-counted closure taking and returning nothing.
//
// Any callable converts implicitly to a plain block, so that
//     dispatch_async(queue, [] { ... });
// reads as it does with the platform. dispatch_block_create() makes the same kind of object;
// every block can be cancelled, waited on and given notifications:
//  - a block cancelled before it starts never runs its closure; an attempt to run it then
//    completes it at once (waiters wake, notifications are submitted);
//  - a block is finished after its first run (or cancelled run) has returned; waiters and
//    notifications refer to that first completion;
//  - copies share the one object; equality is identity.
class dispatch_block_t {
public:
    dispatch_block_t() noexcept = default;
    dispatch_block_t(std::nullptr_t) noexcept {}

    template <class F>
    requires(
        !std::same_as<
            std::remove_cvref_t<F>,
            dispatch_block_t> && !std::same_as<std::remove_cvref_t<F>, std::nullptr_t> && std::invocable<std::remove_cvref_t<F>&>)
        dispatch_block_t(F&& closure) // NOLINT: implicit, as a block literal is
        : m_object(make(std::function<void()>(std::forward<F>(closure))))
    {
    }

    // Runs the block on the calling thread (a cancelled block does nothing but complete).
    void operator()() const;

    explicit operator bool() const noexcept { return static_cast<bool>(m_object); }
    friend bool operator==(const dispatch_block_t&, const dispatch_block_t&) = default;

    const std::shared_ptr<dispatch_block_s>& object() const noexcept { return m_object; }

private:
    static std::shared_ptr<dispatch_block_s> make(std::function<void()> closure);
    std::shared_ptr<dispatch_block_s> m_object;
};

using dispatch_block_flags_t = unsigned long;

// Flags of dispatch_block_create(). Quality-of-service classes do not change scheduling here
// (the pool orders work by the class of its queue), so the flags are accepted and have no
// further effect.
inline constexpr dispatch_block_flags_t DISPATCH_BLOCK_BARRIER = 0x1;
inline constexpr dispatch_block_flags_t DISPATCH_BLOCK_DETACHED = 0x2;
inline constexpr dispatch_block_flags_t DISPATCH_BLOCK_ASSIGN_CURRENT = 0x4;
inline constexpr dispatch_block_flags_t DISPATCH_BLOCK_NO_QOS_CLASS = 0x8;
inline constexpr dispatch_block_flags_t DISPATCH_BLOCK_INHERIT_QOS_CLASS = 0x10;
inline constexpr dispatch_block_flags_t DISPATCH_BLOCK_ENFORCE_QOS_CLASS = 0x20;

// A new block around `work`. An empty `work` gives a null block.
dispatch_block_t dispatch_block_create(dispatch_block_flags_t flags, std::function<void()> work);

// Makes a block from `work` and runs it at once on the calling thread.
void dispatch_block_perform(dispatch_block_flags_t flags, std::function<void()> work);

// Cancels the block: a run that has not started yet will not call its closure; a running
// closure is not interrupted.
void dispatch_block_cancel(const dispatch_block_t& block);

// Non-zero when the block has been cancelled.
long dispatch_block_testcancel(const dispatch_block_t& block);

// Waits until the block has finished or `timeout` has come: 0 when it finished in time,
// non-zero when the time ran out. A block never submitted is never finished. Blocks the
// calling thread (the worker pool adds a thread meanwhile when needed).
long dispatch_block_wait(const dispatch_block_t& block, dispatch_time_t timeout);

// Submits `notification` to `queue` when `block` has finished; at once when it already has.
void dispatch_block_notify(const dispatch_block_t& block, const dispatch_queue_t& queue,
                           const dispatch_block_t& notification);
