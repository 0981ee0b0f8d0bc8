/*
 * Passes pictures from a publishing thread to handlers on the main thread through one pending
 * slot. Publishing fills the slot and queues a delivery if none is waiting; the delivery makes
 * that picture current and calls the handlers. One mutex guards the slot, the flag, the serial and
 * the registrations.
 */
#include "Platform/AVFoundation/AVPlayerPictureFeed.h"

#include "Platform/Dispatch/DispatchQueue.h"

#include <algorithm>

class AVPlayerPictureFeed::Registration : public NSObject {
public:
    explicit Registration(Handler handler) : handler(std::move(handler)) {}
    Handler handler;
};

std::shared_ptr<AVPlayerPictureFeed> AVPlayerPictureFeed::make()
{
    // The constructor is private, out of make_shared's reach; weak_from_this in publish needs a
    // shared owner.
    return std::shared_ptr<AVPlayerPictureFeed>(new AVPlayerPictureFeed());
}

AVPlayerPicture AVPlayerPictureFeed::currentPicture() const
{
    std::lock_guard lock(m_mutex);
    return m_current;
}

std::shared_ptr<NSObject> AVPlayerPictureFeed::addPictureHandler(Handler handler)
{
    // Calling an empty std::function would throw during delivery.
    if (!handler)
        return nullptr;
    auto registration = std::make_shared<Registration>(std::move(handler));
    std::lock_guard lock(m_mutex);
    m_registrations.push_back(registration);
    return registration;
}

void AVPlayerPictureFeed::removePictureHandler(const std::shared_ptr<NSObject>& token)
{
    std::lock_guard lock(m_mutex);
    // Matches by pointer, so a null or already removed token changes nothing.
    std::erase_if(m_registrations, [&](const auto& r) { return r == token; });
}

void AVPlayerPictureFeed::publish(CGImageRef image, const CMTime& presentationTime)
{
    bool schedule = false;
    {
        std::lock_guard lock(m_mutex);
        // Overtaken pictures use up serials too: after three publishes before one delivery,
        // handlers see only serial 3.
        m_pending = AVPlayerPicture{std::move(image), presentationTime, ++m_serial};
        schedule = !m_deliveryScheduled;
        m_deliveryScheduled = true;
    }
    // One delivery in flight at a time: pictures published meanwhile replace each other.
    if (schedule)
        dispatch_async(dispatch_get_main_queue(), [weakSelf = weak_from_this()] {
            if (auto self = weakSelf.lock())
                self->deliver();
        });
}

void AVPlayerPictureFeed::deliver()
{
    AVPlayerPicture picture;
    std::vector<std::shared_ptr<Registration>> registrations;
    {
        std::lock_guard lock(m_mutex);
        // Cleared under the lock that takes the picture, so a later publish schedules its own
        // delivery.
        m_deliveryScheduled = false;
        m_current = std::move(m_pending);
        m_pending = AVPlayerPicture{};
        picture = m_current;
        // Handlers added during this round wait for the next picture.
        registrations = m_registrations;
    }
    for (const auto& registration : registrations) {
        {
            // Removed by an earlier handler of this round: not called any more.
            std::lock_guard lock(m_mutex);
            if (std::find(m_registrations.begin(), m_registrations.end(), registration) == m_registrations.end())
                continue;
        }
        // Called unlocked, so a handler can add or remove registrations without deadlock.
        registration->handler(picture);
    }
}
