/*
 * Files observations under their observer and takes them out again by observed object and key
 * path. Adding starts the observation first, then puts it in the observer's entry, making one if
 * needed; removing finds the entry, then the first match in it, and stops that. Both look up
 * through entryFor, which first clears the entries of destroyed observers, so the map is cleaned
 * on use and not at the moment an observer dies.
 */
#include "OrbelFoundation/Core/Sources/KVO/KVODispatcher.h"

#include "Platform/Foundation/Console.h"

#include <algorithm>

KVODispatcher& KVOShortcut::operator*() const
{
    static auto* dispatcher = new KVODispatcher; // never destroyed: observers may go while exiting
    return *dispatcher;
}

void KVODispatcher::dropDestroyedObservers()
{
    // Dropping an entry releases its observations, whose destruction stops them.
    std::erase_if(m_observersMap, [](const Entry& entry) { return !entry.observer; });
}

KVODispatcher::Entry* KVODispatcher::entryFor(const NSObject* observer)
{
    // Must come first: the loop below calls isEqual on each key without a null check. The pointer
    // returned holds only until the map next changes.
    dropDestroyedObservers();
    if (!observer)
        return nullptr;
    for (auto& entry : m_observersMap) {
        const NSObject* key = entry.observer.get();
        if (key == observer || key->isEqual(*observer))
            return &entry;
    }
    return nullptr;
}

void KVODispatcher::addObserver(NSObject* observer, NSObject* object, const std::string& keyPath,
                                KVOObserver::Block block)
{
    if (!observer)
        return;
    const NSKeyValueObservingOptions options =
        enableInitialCall() ? NSKeyValueObservingOptionsInitialAndNew : NSKeyValueObservingOptions::New;
    auto observation = std::make_shared<KVOObserver>(object, keyPath, std::move(block));
    // With the initial call enabled the block runs here, before the observation is filed, so a
    // removeObserver made inside the block cannot find it yet.
    observation->startObservationWithOptions(options);
    // Looked up after the initial call, which may have changed the map.
    if (Entry* entry = entryFor(observer))
        entry->observations.push_back(std::move(observation));
    else
        m_observersMap.push_back(Entry{NSWeak<NSObject>(observer), {std::move(observation)}});
}

void KVODispatcher::removeObserver(NSObject* observer, NSObject* object, const std::string& keyPath)
{
    Entry* entry = entryFor(observer);
    // A null observer ends here too, so its description can be used unchecked further down.
    if (!entry) {
        consolePrintLine("KVO error: Attempt to remove an object which is not observing");
        return;
    }
    auto& observations = entry->observations;
    const auto match = std::find_if(observations.begin(), observations.end(), [&](const auto& observation) {
        const NSObject* observed = observation->observable();
        return observed && object && (observed == object || observed->isEqual(*object))
            && observation->keyPath() == keyPath;
    });
    if (match == observations.end()) {
        consolePrintLine("KVO error: Attempt to remove an object which is not observed for the expected path");
        consolePrintLine("observer: " + observer->description() + " observable: "
                         + (object ? object->description() : std::string("nil")) + " keyPath: " + keyPath);
        return;
    }
    // This copy keeps the observation alive after the erase, so it can still be stopped.
    const std::shared_ptr<KVOObserver> removed = *match;
    observations.erase(match);
    removed->stopObservation();
    // The entry is found by the address of its list. Once it is gone, another removal for this
    // observer reports "not observing", not a wrong path.
    if (observations.empty())
        std::erase_if(m_observersMap, [&](const Entry& e) { return &e.observations == &observations; });
}

// Matches by pointer alone, where entryFor also accepts isEqual. The list is a copy.
std::vector<std::shared_ptr<KVOObserver>> KVODispatcher::observationsOf(const NSObject* observer) const
{
    for (const auto& entry : m_observersMap)
        if (entry.observer && entry.observer.get() == observer)
            return entry.observations;
    return {};
}
