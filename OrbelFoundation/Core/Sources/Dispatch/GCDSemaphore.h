#pragma once

#include "Platform/Dispatch/DispatchSemaphore.h"

#include <concepts>
#include <cstdint>
#include <limits>

class NSDate;

// A counting semaphore. Copies share the one semaphore; equality is identity.
// Background tasks wait on one (made with 0) to pause and signal it to resume.
class GCDSemaphore {
public:
    GCDSemaphore() : GCDSemaphore(0L) {}
    // The initial value; a negative value counts as 0 and a value above the largest signed
    // 64-bit value as that value.
    template <std::integral T>
    requires(!std::same_as<T, bool>) explicit GCDSemaphore(T value) : GCDSemaphore(clampInitialValue(value), Tag{}) {}

    // Non-zero when a waiting thread was woken.
    long signal() const;
    // Waits without limit.
    void wait() const;
    // Waits at most `seconds` (or until `date`): 0 when obtained, non-zero when the time ran out.
    long wait(double seconds) const;
    long wait(const NSDate& date) const;

    // The platform semaphore (a new reference).
    dispatch_semaphore_t dispatchSemaphore() const { return m_semaphore; }

    friend bool operator==(const GCDSemaphore&, const GCDSemaphore&) = default;

private:
    struct Tag {};
    GCDSemaphore(long value, Tag);

    template <class T>
    static long clampInitialValue(T value)
    {
        if constexpr (std::is_signed_v<T>) {
            if (value < 0)
                return 0;
        }
        if (static_cast<std::uintmax_t>(value) > static_cast<std::uintmax_t>(std::numeric_limits<long>::max()))
            return std::numeric_limits<long>::max();
        return static_cast<long>(value);
    }

    dispatch_semaphore_t m_semaphore;
};
