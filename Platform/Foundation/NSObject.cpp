/*
 * Gives each object an identity, a runtime class name and key-value observing. What weak
 * references and observers need sits in a side table, created on first use. A change runs from
 * willChangeValueForKey, which saves the old value and sends prior records, to
 * didChangeValueForKey on the same thread, which pairs with it and sends the final ones. Lists are
 * copied under the table's mutex and observers told outside it, since they may call back into the
 * object.
 */
#include "Platform/Foundation/NSObject.h"

#include "Platform/Foundation/NSObjectValue.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <typeinfo>

namespace NSObjectDetail {

// What a weak reference watches: it expires when the object's destruction begins its last step.
struct Lifetime {};

struct Registration {
    NSWeak<NSObject> observer;
    std::string keyPath;
    NSKeyValueObservingOptions options;
    void* context = nullptr;
    // Held while the observer is being told, so that a removal on another thread waits for
    // the call to end; recursive, so that the observer may remove itself from the call.
    std::recursive_mutex deliveryMutex;
    bool active = true; // guarded by deliveryMutex
};

// A change announced by willChangeValueForKey and not yet closed by didChangeValueForKey.
struct PendingChange {
    std::string key;
    std::thread::id thread;
    bool hasOldValue = false;
    NSObjectValue oldValue;
};

struct SideTable {
    std::shared_ptr<Lifetime> lifetime = std::make_shared<Lifetime>();
    std::mutex mutex; // guards the two lists
    std::vector<std::shared_ptr<Registration>> registrations;
    std::vector<PendingChange> pending;

    // Also drops registrations whose observer is gone. The copy, in order of registration, stays
    // usable while observers add or remove others. Key paths are compared as whole strings: a call
    // for "a" does not find an observer of "a.b".
    std::vector<std::shared_ptr<Registration>> registrationsForKey(const std::string& key)
    {
        std::lock_guard lock(mutex);
        std::vector<std::shared_ptr<Registration>> found;
        std::erase_if(registrations, [](const auto& r) { return !r->observer; });
        for (const auto& r : registrations)
            if (r->keyPath == key)
                found.push_back(r);
        return found;
    }
};

Lifetime* lifetime(const NSObject& object)
{
    return object.sideTable().lifetime.get();
}

std::weak_ptr<Lifetime> weakLifetime(const NSObject& object)
{
    return object.sideTable().lifetime;
}

} // namespace NSObjectDetail

using namespace NSObjectDetail;

namespace {

// Call without the table's mutex held: the observer runs inside this call and may use the same
// object.
void deliver(Registration& registration, NSObject* object, const NSDictionary& change)
{
    std::lock_guard lock(registration.deliveryMutex);
    if (!registration.active)
        return;
    if (NSObject* observer = registration.observer.get())
        observer->observeValueForKeyPath(registration.keyPath, object, change, registration.context);
}

// Once this returns, no new call to the observer starts through this registration. Called from
// within the observer's own call it does not wait, and that call runs on to its end.
void deactivate(Registration& registration)
{
    std::lock_guard lock(registration.deliveryMutex);
    registration.active = false;
}

NSDictionary settingRecord()
{
    NSDictionary change;
    // The cast matters: the enumeration itself would fit only NSNumber's bool constructor and be
    // boxed as true.
    change.emplace(std::string(NSKeyValueChangeKindKey), NSNumber(NSInteger(NSKeyValueChangeSetting)));
    return change;
}

} // namespace

NSObject::~NSObject()
{
    SideTable* table = m_sideTable.exchange(nullptr);
    if (!table)
        return;
    table->lifetime.reset(); // every weak reference now answers nullptr
    // Emptied under the lock but deactivated after it, because deactivate can wait for an observer
    // that is itself waiting for the table's mutex.
    std::vector<std::shared_ptr<Registration>> registrations;
    {
        std::lock_guard lock(table->mutex);
        registrations.swap(table->registrations);
    }
    for (const auto& registration : registrations)
        deactivate(*registration);
    delete table;
}

SideTable& NSObject::sideTable() const
{
    SideTable* table = m_sideTable.load(std::memory_order_acquire);
    if (table)
        return *table;
    auto* made = new SideTable;
    // Publishes the table for other threads' acquire loads. On failure the exchange has put the
    // winner's pointer into table, which is what is returned below.
    if (m_sideTable.compare_exchange_strong(table, made, std::memory_order_acq_rel))
        return *made;
    delete made; // another thread was first
    return *table;
}

std::string NSObject::className() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    // The demangler allocates its answer with malloc, so it is released with free, which also
    // accepts the null of a failure; the mangled name is then used instead.
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    return name;
}

std::string NSObject::description() const
{
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<" + className() + ": " + address + ">";
}

std::size_t NSObject::hash() const
{
    return std::hash<const void*>{}(this);
}

void NSObject::addObserver(NSObject* observer, const std::string& keyPath, NSKeyValueObservingOptions options,
                           void* context)
{
    if (!observer)
        return;
    auto registration = std::make_shared<Registration>();
    registration->observer.reset(observer);
    registration->keyPath = keyPath;
    registration->options = options;
    registration->context = context;
    {
        SideTable& table = sideTable();
        std::lock_guard lock(table.mutex);
        table.registrations.push_back(registration);
    }
    // The registration is already in the list, so a change made on another thread meanwhile is
    // reported too, possibly before this first record. An Old option adds nothing here.
    if (options.contains(NSKeyValueObservingOptions::Initial)) {
        NSDictionary change = settingRecord();
        if (options.contains(NSKeyValueObservingOptions::New))
            change.emplace(std::string(NSKeyValueChangeNewKey), valueForKey(keyPath));
        deliver(*registration, this, change);
    }
}

void NSObject::removeObserver(NSObject* observer, const std::string& keyPath, void* context)
{
    std::shared_ptr<Registration> removed;
    {
        SideTable& table = sideTable();
        std::lock_guard lock(table.mutex);
        // Backwards, so of several equal registrations the newest goes, and only that one.
        for (auto it = table.registrations.rbegin(); it != table.registrations.rend(); ++it) {
            const auto& r = *it;
            if (r->observer.refersTo(observer) && r->keyPath == keyPath && r->context == context) {
                removed = r;
                table.registrations.erase(std::next(it).base());
                break;
            }
        }
    }
    if (removed)
        deactivate(*removed);
}

void NSObject::removeObserver(NSObject* observer, const std::string& keyPath)
{
    std::shared_ptr<Registration> removed;
    {
        SideTable& table = sideTable();
        std::lock_guard lock(table.mutex);
        for (auto it = table.registrations.rbegin(); it != table.registrations.rend(); ++it) {
            const auto& r = *it;
            // The context is not compared: the newest registration for this observer and key path
            // goes, whatever its context.
            if (r->observer.refersTo(observer) && r->keyPath == keyPath) {
                removed = r;
                table.registrations.erase(std::next(it).base());
                break;
            }
        }
    }
    if (removed)
        deactivate(*removed);
}

void NSObject::willChangeValueForKey(const std::string& key)
{
    SideTable& table = sideTable();
    const auto registrations = table.registrationsForKey(key);
    bool wantsOld = false;
    bool wantsPrior = false;
    for (const auto& r : registrations) {
        wantsOld = wantsOld || r->options.contains(NSKeyValueObservingOptions::Old);
        wantsPrior = wantsPrior || r->options.contains(NSKeyValueObservingOptions::Prior);
    }
    // Recorded even when nobody observes the key, so that a nested didChangeValueForKey finds its
    // own announcement and not an outer one.
    PendingChange pending;
    pending.key = key;
    pending.thread = std::this_thread::get_id();
    if (wantsOld) {
        pending.hasOldValue = true;
        pending.oldValue = valueForKey(key);
    }
    {
        std::lock_guard lock(table.mutex);
        table.pending.push_back(pending);
    }
    if (!wantsPrior)
        return;
    for (const auto& r : registrations) {
        if (!r->options.contains(NSKeyValueObservingOptions::Prior))
            continue;
        NSDictionary change = settingRecord();
        change.emplace(std::string(NSKeyValueChangeNotificationIsPriorKey), NSNumber(true));
        if (r->options.contains(NSKeyValueObservingOptions::Old))
            change.emplace(std::string(NSKeyValueChangeOldKey), pending.oldValue);
        deliver(*r, this, change);
    }
}

void NSObject::didChangeValueForKey(const std::string& key)
{
    SideTable& table = sideTable();
    PendingChange pending;
    {
        // The innermost open announcement of this key on this thread.
        std::lock_guard lock(table.mutex);
        const auto thread = std::this_thread::get_id();
        // Nested changes close from the inside: after two announcements with old values 1 and 2,
        // the first close reports 2 and the second 1. With no match, pending stays blank and
        // records go out without an old value.
        for (auto it = table.pending.rbegin(); it != table.pending.rend(); ++it) {
            if (it->key == key && it->thread == thread) {
                pending = std::move(*it);
                table.pending.erase(std::next(it).base());
                break;
            }
        }
    }
    // Looked up afresh, so an observer added since the announcement is told as well; it can get an
    // old value only if another registration had asked for one then.
    const auto registrations = table.registrationsForKey(key);
    if (registrations.empty())
        return;
    bool wantsNew = false;
    for (const auto& r : registrations)
        wantsNew = wantsNew || r->options.contains(NSKeyValueObservingOptions::New);
    const NSObjectValue newValue = wantsNew ? valueForKey(key) : NSObjectValue();
    for (const auto& r : registrations) {
        NSDictionary change = settingRecord();
        if (r->options.contains(NSKeyValueObservingOptions::New))
            change.emplace(std::string(NSKeyValueChangeNewKey), newValue);
        if (r->options.contains(NSKeyValueObservingOptions::Old) && pending.hasOldValue)
            change.emplace(std::string(NSKeyValueChangeOldKey), pending.oldValue);
        deliver(*r, this, change);
    }
}

// The base implementation has no keys: it answers an empty value whatever the key, and
// setValueForKey below stores nothing and answers false.
NSObjectValue NSObject::valueForKey(const std::string&) const
{
    return {};
}

bool NSObject::setValueForKey(const NSObjectValue&, const std::string&)
{
    return false;
}

void NSObject::observeValueForKeyPath(const std::string&, NSObject*, const NSDictionary&, void*) {}

std::size_t NSObject::observationCountForKey(const std::string& key) const
{
    return sideTable().registrationsForKey(key).size();
}
