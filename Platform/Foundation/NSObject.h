#pragma once

#include "Platform/Foundation/NSKeyValueObserving.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class NSObjectValue;

// The platform's collections (completed in NSObjectValue.h). Dictionaries have string keys and
// look up by any string-like key.
using NSArray = std::vector<NSObjectValue>;
using NSDictionary = std::map<std::string, NSObjectValue, std::less<>>;

class NSObject;

namespace NSObjectDetail {
struct SideTable;
struct Lifetime;
Lifetime* lifetime(const NSObject& object);
std::weak_ptr<Lifetime> weakLifetime(const NSObject& object);
} // namespace NSObjectDetail

// The root class of our objects: identity, a text form, equality, weak references and
// key-value observing.
//
// Key-value observing: an object announces each change of an observable key with
// willChangeValueForKey / didChangeValueForKey (or changeValueForKey around the assignment) and
// answers the key's current value through valueForKey. Observers are told synchronously, on
// the thread that makes the change, through observeValueForKeyPath. Observers are held weakly:
// one that has been destroyed is never called. Key paths are single keys.
//
// Threads: registrations may be added and removed from any thread. Once removeObserver returns,
// the observer is not called again for that registration, even when another thread was telling
// it of a change at that moment (the removal waits for that call to end). An observer that
// removes itself from inside its own call is fine.
class NSObject {
public:
    NSObject() = default;
    // A copy is another object: it has its own identity and no observers.
    NSObject(const NSObject&) {}
    NSObject& operator=(const NSObject&) { return *this; }
    virtual ~NSObject();

    // The class's name, as the program spells it ("GrabItem", "MovieEditionCodingState").
    virtual std::string className() const;
    // "<ClassName: 0x...>" unless a class says better.
    virtual std::string description() const;
    // Identity unless a class compares by value; hash must agree with isEqual.
    virtual bool isEqual(const NSObject& other) const { return this == &other; }
    virtual std::size_t hash() const;

    // --- Key-value observing

    // Registers `observer` for changes of `keyPath` with the given options; `context` is handed
    // back with each record. With Initial, the observer is told at once, before this returns.
    // Adding the same registration twice makes two.
    void addObserver(NSObject* observer, const std::string& keyPath, NSKeyValueObservingOptions options, void* context);
    // Removes the most recent matching registration; nothing happens when there is none.
    void removeObserver(NSObject* observer, const std::string& keyPath, void* context);
    void removeObserver(NSObject* observer, const std::string& keyPath);

    void willChangeValueForKey(const std::string& key);
    void didChangeValueForKey(const std::string& key);
    // Announces the key around `change`, which makes the change.
    template <class F>
    void changeValueForKey(const std::string& key, F&& change)
    {
        willChangeValueForKey(key);
        std::forward<F>(change)();
        didChangeValueForKey(key);
    }

    // The value of an observable key for change records: null unless a class answers better.
    virtual NSObjectValue valueForKey(const std::string& key) const;
    // Key-value coding's write: sets the key to the value (bindings write a control's value
    // into its model this way). Answers false, changing nothing, for a key the class does not
    // take or a value of a kind it cannot hold; that is the default.
    virtual bool setValueForKey(const NSObjectValue& value, const std::string& key);

    // What an observer is told. `change` holds NSKeyValueChangeKindKey and, as the options ask,
    // the new and old values and NSKeyValueChangeNotificationIsPriorKey.
    virtual void observeValueForKeyPath(const std::string& keyPath, NSObject* object, const NSDictionary& change,
                                        void* context);

    // The number of registrations for `key` whose observer still exists.
    std::size_t observationCountForKey(const std::string& key) const;

private:
    friend NSObjectDetail::Lifetime* NSObjectDetail::lifetime(const NSObject&);
    friend std::weak_ptr<NSObjectDetail::Lifetime> NSObjectDetail::weakLifetime(const NSObject&);

    NSObjectDetail::SideTable& sideTable() const;

    mutable std::atomic<NSObjectDetail::SideTable*> m_sideTable{nullptr};
};

// A weak reference to an object of ours: get() answers the object while it exists, nullptr
// once it has been destroyed. It does not keep the object alive; use it on the thread that
// owns the object, or where the object is known to outlive the call.
template <class T>
class NSWeak {
public:
    NSWeak() = default;
    NSWeak(T* object) { reset(object); }

    void reset(T* object = nullptr)
    {
        m_pointer = object;
        m_life = object ? NSObjectDetail::weakLifetime(*object) : std::weak_ptr<NSObjectDetail::Lifetime>();
    }
    T* get() const { return m_pointer && !m_life.expired() ? m_pointer : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    // True when this refers to `object` and it still exists.
    bool refersTo(const NSObject* object) const { return object && get() == object; }

private:
    T* m_pointer = nullptr;
    std::weak_ptr<NSObjectDetail::Lifetime> m_life;
};
