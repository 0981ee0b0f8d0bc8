#pragma once

#include "Platform/Foundation/NSObjCRuntime.h"

#include <map>
#include <memory>
#include <vector>

// Memory options of a map table's keys and values.
enum NSPointerFunctionsOptions : NSUInteger {
    NSPointerFunctionsStrongMemory = 0,
    NSPointerFunctionsWeakMemory = 5,
};
inline constexpr NSPointerFunctionsOptions NSMapTableStrongMemory = NSPointerFunctionsStrongMemory;
inline constexpr NSPointerFunctionsOptions NSMapTableWeakMemory = NSPointerFunctionsWeakMemory;

// A map from objects to objects that may hold its keys, its values or both weakly.
//
// Keys are objects compared by identity (the object a shared pointer owns). A weakly held key
// or value does not keep its object alive; once the object is gone its entry is gone too and
// never matches a new object, even one made at the same address. Not synchronised: one thread
// at a time, like the platform's map table.
template <class Key, class Value>
class NSMapTable {
public:
    using KeyPointer = std::shared_ptr<Key>;
    using ValuePointer = std::shared_ptr<Value>;

    NSMapTable(NSPointerFunctionsOptions keyOptions, NSPointerFunctionsOptions valueOptions, NSUInteger capacity = 0)
        : m_weakKeys(keyOptions == NSPointerFunctionsWeakMemory),
          m_weakValues(valueOptions == NSPointerFunctionsWeakMemory)
    {
        (void)capacity; // a tree needs no initial capacity
    }

    static NSMapTable strongToStrongObjectsMapTable() { return {NSMapTableStrongMemory, NSMapTableStrongMemory}; }
    static NSMapTable weakToStrongObjectsMapTable() { return {NSMapTableWeakMemory, NSMapTableStrongMemory}; }
    static NSMapTable strongToWeakObjectsMapTable() { return {NSMapTableStrongMemory, NSMapTableWeakMemory}; }
    static NSMapTable weakToWeakObjectsMapTable() { return {NSMapTableWeakMemory, NSMapTableWeakMemory}; }

    bool holdsKeysWeakly() const { return m_weakKeys; }
    bool holdsValuesWeakly() const { return m_weakValues; }

    // The value of the key, or null.
    ValuePointer objectForKey(const KeyPointer& key) const
    {
        if (!key)
            return nullptr;
        const auto entry = m_entries.find(key);
        if (entry == m_entries.end() || !alive(*entry))
            return nullptr;
        return value(entry->second);
    }

    // A null value removes the key; a null key is ignored.
    void setObject(ValuePointer object, const KeyPointer& key)
    {
        if (!key)
            return;
        purge();
        erase(key);
        if (!object)
            return;
        Slot slot;
        if (!m_weakKeys)
            slot.strongKey = key;
        if (m_weakValues)
            slot.weakValue = object;
        else
            slot.strongValue = std::move(object);
        m_entries.emplace(std::weak_ptr<Key>(key), std::move(slot));
    }

    void removeObjectForKey(const KeyPointer& key)
    {
        if (key)
            erase(key);
        purge();
    }

    void removeAllObjects() { m_entries.clear(); }

    // The number of entries whose key and value are both still alive.
    NSUInteger count() const
    {
        NSUInteger live = 0;
        for (const auto& entry : m_entries)
            live += alive(entry) ? 1 : 0;
        return live;
    }

    std::vector<KeyPointer> allKeys() const
    {
        std::vector<KeyPointer> keys;
        for (const auto& entry : m_entries)
            if (alive(entry))
                if (KeyPointer key = entry.first.lock())
                    keys.push_back(std::move(key));
        return keys;
    }

    std::vector<ValuePointer> allValues() const
    {
        std::vector<ValuePointer> values;
        for (const auto& entry : m_entries)
            if (alive(entry))
                if (ValuePointer object = value(entry.second))
                    values.push_back(std::move(object));
        return values;
    }

private:
    struct Slot {
        KeyPointer strongKey;
        ValuePointer strongValue;
        std::weak_ptr<Value> weakValue;
    };
    using Entries = std::map<std::weak_ptr<Key>, Slot, std::owner_less<>>;

    ValuePointer value(const Slot& slot) const { return m_weakValues ? slot.weakValue.lock() : slot.strongValue; }
    bool alive(const typename Entries::value_type& entry) const
    {
        if (m_weakKeys && entry.first.expired())
            return false;
        if (m_weakValues && entry.second.weakValue.expired())
            return false;
        return true;
    }
    void erase(const KeyPointer& key)
    {
        const auto entry = m_entries.find(key);
        if (entry != m_entries.end())
            m_entries.erase(entry);
    }
    // Drops the entries whose weakly held key or value is gone, releasing what they hold.
    void purge()
    {
        for (auto entry = m_entries.begin(); entry != m_entries.end();)
            entry = alive(*entry) ? std::next(entry) : m_entries.erase(entry);
    }

    bool m_weakKeys = false;
    bool m_weakValues = false;
    Entries m_entries;
};
