/*
 * Keeps transformers by name in one process-wide map, created on first use. Registration and
 * lookup take the same mutex, so they may run on different threads.
 */
#include "Platform/AppKit/NSValueTransformer.h"

#include <map>
#include <mutex>

namespace {

struct Registry {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<NSValueTransformer>, std::less<>> transformers;
};

Registry& registry()
{
    // Never destroyed: a transformer may still be looked up while the program exits.
    static auto* instance = new Registry;
    return *instance;
}

} // namespace

void NSValueTransformer::setValueTransformer(std::shared_ptr<NSValueTransformer> transformer, const std::string& name)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (transformer)
        r.transformers[name] = std::move(transformer);
    else
        r.transformers.erase(name);
}

std::shared_ptr<NSValueTransformer> NSValueTransformer::valueTransformerForName(const std::string& name)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const auto found = r.transformers.find(name);
    // The shared pointer is copied while the lock is held, so the caller's transformer survives a
    // later removal or replacement of the name.
    return found == r.transformers.end() ? nullptr : found->second;
}
