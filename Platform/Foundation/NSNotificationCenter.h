#pragma once

#include "Platform/Dispatch/DispatchObject.h"
#include "Platform/Foundation/NSObject.h"
#include "Platform/Foundation/NSObjectValue.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A named announcement, with the object it concerns and optional details.
struct NSNotification {
    std::string name;
    // The sender, valid while the notification is being delivered; nullptr for none.
    NSObject* object = nullptr;
    std::optional<NSDictionary> userInfo;
};

// The notification centre: observers register for a name (or every name) and a sender (or
// every sender); a post tells every matching observer synchronously, on the posting thread,
// in the order of registration. Observers and senders are held weakly: a destroyed observer
// is never called and a registration for a destroyed sender matches nothing. Safe from any
// thread; once a removal returns, the removed registrations are not called again (a removal
// waits for a call in progress on another thread).
class NSNotificationCenter {
public:
    using Handler = std::function<void(const NSNotification&)>;

    static std::shared_ptr<NSNotificationCenter> defaultCenter();

    NSNotificationCenter() = default;
    NSNotificationCenter(const NSNotificationCenter&) = delete;
    NSNotificationCenter& operator=(const NSNotificationCenter&) = delete;

    // The platform's addObserver:selector:name:object:. `name` none: every name; `object`
    // nullptr: every sender.
    void addObserver(NSObject* observer, Handler handler, const std::optional<std::string>& name,
                     const NSObject* object);
    // The same with a member function of the observer as the selector.
    template <class T>
    void addObserver(T* observer, void (T::*selector)(const NSNotification&), const std::optional<std::string>& name,
                     const NSObject* object)
    {
        addObserver(
            observer, [observer, selector](const NSNotification& n) { (observer->*selector)(n); }, name, object);
    }

    // The block form: answers the registration's token, which removeObserver takes. With a
    // queue (the main queue, for example), the block runs there, asynchronously, with a copy of
    // the notification (its object is then nullptr when the sender has gone); with none, at once
    // on the posting thread.
    std::shared_ptr<NSObject> addObserverForName(const std::optional<std::string>& name, const NSObject* object,
                                                 dispatch_queue_t queue, Handler block);

    // Every registration of the observer (or token).
    void removeObserver(const NSObject* observer);
    // The registrations of the observer for that name and sender (none: any name or sender).
    void removeObserver(const NSObject* observer, const std::optional<std::string>& name, const NSObject* object);

    void postNotification(const NSNotification& notification);
    void postNotificationName(const std::string& name, NSObject* object,
                              std::optional<NSDictionary> userInfo = std::nullopt);

private:
    struct Registration;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<Registration>> m_registrations;
};
