#pragma once

#include "OrbelFoundation/Core/Sources/Text/NSMapTableConfiguration.h"
#include "Platform/Foundation/NSMapTable.h"

#include <memory>

// A map table holding keys and values as the configuration says.
template <class Key, class Value>
NSMapTable<Key, Value> mapTableWithConfiguration(NSMapTableConfiguration configuration, NSUInteger capacity = 1)
{
    return NSMapTable<Key, Value>(keyOptions(configuration), valueOptions(configuration), capacity);
}

// table[key]: the value, or null ("objectForKeyedSubscript:").
template <class Key, class Value>
std::shared_ptr<Value> objectForKeyedSubscript(const NSMapTable<Key, Value>& table, const std::shared_ptr<Key>& key)
{
    return table.objectForKey(key);
}

// table[key] = value: a null value removes the key ("setObject:forKeyedSubscript:").
template <class Key, class Value>
void setObjectForKeyedSubscript(NSMapTable<Key, Value>& table, std::shared_ptr<Value> value,
                                const std::shared_ptr<Key>& key)
{
    if (value)
        table.setObject(std::move(value), key);
    else
        table.removeObjectForKey(key);
}
