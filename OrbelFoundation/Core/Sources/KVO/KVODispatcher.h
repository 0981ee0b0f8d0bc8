#pragma once

#include "OrbelFoundation/Core/Sources/KVO/KVOObserver.h"
#include "Platform/Foundation/NSKeyValueObserving.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The option set Initial plus New (the platform extension's NSKeyValueObservingOptions.InitialAndNew).
inline constexpr NSKeyValueObservingOptions NSKeyValueObservingOptionsInitialAndNew =
    NSKeyValueObservingOptions::Initial | NSKeyValueObservingOptions::New;

// Keeps the observations made on behalf of each observer object, and adds or removes them by
// observed object and key path. The observer objects are held weakly (an observer that is
// destroyed loses its observations, which then stop); the observations strongly.
//
// Not locked: one dispatcher is used from one thread at a time (KVO, from the main thread).
// The blocks run on the thread that changes the observed value.
class KVODispatcher {
public:
    KVODispatcher() = default;
    KVODispatcher(const KVODispatcher&) = delete;
    KVODispatcher& operator=(const KVODispatcher&) = delete;
    virtual ~KVODispatcher() = default;

    // Whether observations added from now on are told the current value at once. A property of
    // the dispatcher: on KVO, a value set by one user holds for every later user.
    virtual bool enableInitialCall() const { return m_enableInitialCall; }
    virtual void setEnableInitialCall(bool enable) { m_enableInitialCall = enable; }

    // Observes `keyPath` of `object` with `block` (new values, and the current one at once while
    // enableInitialCall is true), filed under `observer`. No check for duplicates: the same
    // registration twice makes two observations.
    virtual void addObserver(NSObject* observer, NSObject* object, const std::string& keyPath,
                             KVOObserver::Block block);
    // Stops and drops the observer's first observation of `object` (by isEqual) and `keyPath`.
    // Prints "KVO error: Attempt to remove an object which is not observing" when the observer
    // has none at all, and "KVO error: Attempt to remove an object which is not observed for the
    // expected path" with a line naming the three when none matches.
    virtual void removeObserver(NSObject* observer, NSObject* object, const std::string& keyPath);

    // The observations filed under `observer` (none once it has been destroyed).
    std::vector<std::shared_ptr<KVOObserver>> observationsOf(const NSObject* observer) const;

private:
    struct Entry {
        NSWeak<NSObject> observer;
        std::vector<std::shared_ptr<KVOObserver>> observations;
    };

    // The entry of an observer (equal by isEqual), after dropping those of destroyed observers.
    Entry* entryFor(const NSObject* observer);
    void dropDestroyedObservers();

    bool m_enableInitialCall = true;
    // The platform's map table with weak keys and strong values, created with capacity 1.
    std::vector<Entry> m_observersMap;
};

// The one shared dispatcher: KVO->addObserver(...). Made on first use (once, also when threads
// race for it) with enableInitialCall true; lives for the whole run.
struct KVOShortcut {
    KVODispatcher& operator*() const;
    KVODispatcher* operator->() const { return &**this; }
    operator KVODispatcher&() const { return **this; }
};

inline constexpr KVOShortcut KVO{};
