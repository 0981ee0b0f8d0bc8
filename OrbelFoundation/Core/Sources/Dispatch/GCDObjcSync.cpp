#include "OrbelFoundation/Core/Sources/Dispatch/GCDObjcSync.h"

#include <memory>
#include <unordered_map>

namespace {

// One recursive mutex per object in use, made on first use and dropped when its last user
// leaves, so that the table only holds the objects that are locked or waited for.
struct LockTable {
    struct Entry {
        std::recursive_mutex mutex;
        std::size_t users = 0;
    };
    std::mutex mutex;
    std::unordered_map<const void*, std::unique_ptr<Entry>> entries;

    static LockTable& shared()
    {
        static LockTable* const table = new LockTable;
        return *table;
    }
};

} // namespace

GCDObjcSyncLock::GCDObjcSyncLock(const void* object) : m_object(object)
{
    auto& table = LockTable::shared();
    {
        std::lock_guard lock(table.mutex);
        auto& entry = table.entries[object];
        if (!entry)
            entry = std::make_unique<LockTable::Entry>();
        ++entry->users;
        m_mutex = &entry->mutex;
    }
    m_mutex->lock();
}

GCDObjcSyncLock::~GCDObjcSyncLock()
{
    m_mutex->unlock();
    auto& table = LockTable::shared();
    std::lock_guard lock(table.mutex);
    const auto found = table.entries.find(m_object);
    if (found != table.entries.end() && --found->second->users == 0)
        table.entries.erase(found);
}
