#pragma once

#include <string>

// One key of a sort: the key read from each object (by key-value coding) and the direction.
class NSSortDescriptor {
public:
    NSSortDescriptor() = default;
    NSSortDescriptor(std::string key, bool ascending) : m_key(std::move(key)), m_ascending(ascending) {}

    static NSSortDescriptor sortDescriptorWithKey(std::string key, bool ascending)
    {
        return NSSortDescriptor(std::move(key), ascending);
    }

    const std::string& key() const { return m_key; }
    bool ascending() const { return m_ascending; }
    NSSortDescriptor reversedSortDescriptor() const { return NSSortDescriptor(m_key, !m_ascending); }

    friend bool operator==(const NSSortDescriptor&, const NSSortDescriptor&) = default;

private:
    std::string m_key;
    bool m_ascending = true;
};
