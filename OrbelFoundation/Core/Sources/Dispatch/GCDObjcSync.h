#pragma once

#include <functional>
#include <mutex>
#include <type_traits>

// A recursive lock tied to an object's identity (its address): GCDObjcSync(object, block) runs
// block under it and answers block's result. The same thread may nest calls on one object.
class GCDObjcSyncLock {
public:
    explicit GCDObjcSyncLock(const void* object);
    ~GCDObjcSyncLock();
    GCDObjcSyncLock(const GCDObjcSyncLock&) = delete;
    GCDObjcSyncLock& operator=(const GCDObjcSyncLock&) = delete;

private:
    const void* m_object;
    std::recursive_mutex* m_mutex;
};

template <class F>
std::invoke_result_t<F&> GCDObjcSync(const void* object, F&& block)
{
    GCDObjcSyncLock lock(object);
    return block();
}
