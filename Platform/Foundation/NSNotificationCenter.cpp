/*
 * Keeps one list of registrations and tells those that match a posted notification. A post copies
 * the matching entries under m_mutex and lets go of it before a handler runs, so a handler may
 * add, remove or post itself. Each registration's own deliveryMutex and active flag then settle
 * the race between telling and removing. Block registrations take the same path with a token as
 * their observer, and may be sent to a queue.
 */
#include "Platform/Foundation/NSNotificationCenter.h"

#include "Platform/Dispatch/DispatchQueue.h"

#include <algorithm>

struct NSNotificationCenter::Registration {
    NSWeak<NSObject> observer;
    std::optional<std::string> name;
    // Kept apart from sender, whose weak reference also reads as empty once the sender is gone;
    // such a registration must then match nothing rather than every sender.
    bool anySender = true;
    NSWeak<NSObject> sender;
    Handler handler;
    dispatch_queue_t queue;
    std::shared_ptr<NSObject> token; // block registrations own their token until removed

    std::recursive_mutex deliveryMutex; // held while telling; see the class comment
    bool active = true; // guarded by deliveryMutex

    bool matches(const NSNotification& n) const
    {
        if (name && *name != n.name)
            return false;
        // A notification without an object reaches only registrations for every sender.
        return anySender || (n.object && sender.refersTo(n.object));
    }
};

namespace {

// The token of a block registration: an object with nothing to say.
class NSNotificationObserverToken final : public NSObject {};

} // namespace

std::shared_ptr<NSNotificationCenter> NSNotificationCenter::defaultCenter()
{
    // Never destroyed: objects may remove themselves while the process exits.
    static const auto* center = new std::shared_ptr<NSNotificationCenter>(std::make_shared<NSNotificationCenter>());
    return *center;
}

void NSNotificationCenter::addObserver(NSObject* observer, Handler handler, const std::optional<std::string>& name,
                                       const NSObject* object)
{
    if (!observer || !handler)
        return;
    // No search for an earlier registration is made, so an observer added twice is told twice.
    auto registration = std::make_shared<Registration>();
    registration->observer.reset(observer);
    registration->name = name;
    registration->anySender = object == nullptr;
    registration->sender.reset(const_cast<NSObject*>(object));
    registration->handler = std::move(handler);
    std::lock_guard lock(m_mutex);
    m_registrations.push_back(std::move(registration));
}

std::shared_ptr<NSObject> NSNotificationCenter::addObserverForName(const std::optional<std::string>& name,
                                                                   const NSObject* object, dispatch_queue_t queue,
                                                                   Handler block)
{
    auto token = std::make_shared<NSNotificationObserverToken>();
    if (!block)
        return token;
    auto registration = std::make_shared<Registration>();
    registration->observer.reset(token.get());
    registration->name = name;
    registration->anySender = object == nullptr;
    registration->sender.reset(const_cast<NSObject*>(object));
    registration->handler = std::move(block);
    registration->queue = std::move(queue);
    // The observer is held weakly, so this strong reference is what keeps the registration in
    // force when the caller drops the returned token.
    registration->token = token;
    std::lock_guard lock(m_mutex);
    m_registrations.push_back(std::move(registration));
    return token;
}

void NSNotificationCenter::removeObserver(const NSObject* observer)
{
    removeObserver(observer, std::nullopt, nullptr);
}

void NSNotificationCenter::removeObserver(const NSObject* observer, const std::optional<std::string>& name,
                                          const NSObject* object)
{
    if (!observer)
        return;
    // Outlives the locked block, so the handlers and tokens it may release are destroyed with
    // m_mutex free.
    std::vector<std::shared_ptr<Registration>> removed;
    {
        std::lock_guard lock(m_mutex);
        auto kept = std::stable_partition(m_registrations.begin(), m_registrations.end(), [&](const auto& r) {
            const bool sameObserver = r->observer.refersTo(observer);
            // A registration for every name has no name to match, so it stays when a name is given
            // and goes only when none is. The sender test works alike.
            const bool sameName = !name || (r->name && *r->name == *name);
            const bool sameSender = !object || (!r->anySender && r->sender.refersTo(object));
            return !(sameObserver && sameName && sameSender);
        });
        removed.assign(std::make_move_iterator(kept), std::make_move_iterator(m_registrations.end()));
        m_registrations.erase(kept, m_registrations.end());
    }
    for (const auto& registration : removed) {
        // m_mutex is free by now: the handler being waited for may itself need it. On the
        // handler's own thread the recursive mutex lets this through at once.
        std::lock_guard lock(registration->deliveryMutex);
        registration->active = false;
    }
}

void NSNotificationCenter::postNotification(const NSNotification& notification)
{
    std::vector<std::shared_ptr<Registration>> matching;
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_registrations, [](const auto& r) { return !r->observer; });
        for (const auto& r : m_registrations)
            if (r->matches(notification))
                matching.push_back(r);
    }
    for (const auto& registration : matching) {
        if (registration->queue) {
            // Later, elsewhere: the sender is only named while it still exists then.
            NSWeak<NSObject> sender(notification.object);
            auto copy = std::make_shared<NSNotification>(notification);
            // Weak, so that a queued call does not prolong a removed registration; if it is gone
            // or inactive by the time the queue gets here, the call is dropped.
            std::weak_ptr<Registration> weakRegistration = registration;
            dispatch_async(registration->queue, [weakRegistration, sender, copy] {
                const auto r = weakRegistration.lock();
                if (!r)
                    return;
                std::lock_guard lock(r->deliveryMutex);
                if (!r->active || !r->observer)
                    return;
                copy->object = sender.get();
                r->handler(*copy);
            });
            continue;
        }
        std::lock_guard lock(registration->deliveryMutex);
        // Tested again because an earlier handler of this post, or another thread, may have
        // removed the registration since the list was copied.
        if (registration->active && registration->observer)
            registration->handler(notification);
    }
}

void NSNotificationCenter::postNotificationName(const std::string& name, NSObject* object,
                                                std::optional<NSDictionary> userInfo)
{
    postNotification(NSNotification{name, object, std::move(userInfo)});
}
