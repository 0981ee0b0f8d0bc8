/*
 * Stores the time and edition of one grab, which are archived, and a thumbnail, which is not. The
 * thumbnail can be replaced later and is guarded by a mutex, with key-value notifications around
 * each change. An item read from an archive therefore starts without a thumbnail.
 */
#include "Kadrix/Core/Sources/Document/GrabItem.h"

#include "OrbelFoundation/Core/Sources/Text/NSCoder+Archiving.h"
#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelMovieKit/Core/Sources/Movie/MovieEditionCodingState.h"
#include "Platform/AVFoundation/NSCoder+AVTime.h"

namespace {

const char kTimeKey[] = "time";
const char kEditionKey[] = "edition";
const char kThumbnailKey[] = "thumbnail";

// Runs during static initialisation, so the class name is known to the archiver before an item is
// made.
const bool registered = NSKeyedArchiver::registerClass<GrabItem>("GrabItem");

} // namespace

GrabItem::GrabItem(const CMTime& time, const MovieEdition& edition) : m_time(time), m_edition(edition)
{
    (void)registered;
}

CGImageRef GrabItem::thumbnail() const
{
    std::lock_guard lock(m_mutex);
    return m_thumbnail;
}

void GrabItem::setThumbnail(CGImageRef thumbnail)
{
    // Both notifications are sent outside the lock, so an observer that calls thumbnail() in
    // response doesn't meet a mutex its own thread holds.
    willChangeValueForKey(kThumbnailKey);
    {
        std::lock_guard lock(m_mutex);
        m_thumbnail = std::move(thumbnail);
    }
    didChangeValueForKey(kThumbnailKey);
}

std::shared_ptr<GrabItem> GrabItem::initWithCoder(NSCoder& coder)
{
    const auto time = decodeCheckedCMTimeForKey(coder, kTimeKey);
    // A grab without its edition would come back turned differently from what the user took:
    // the system always writes one, so an archive without a readable one is damaged.
    const auto edition = decodeCodableStuctForKey<MovieEdition>(coder, kEditionKey);
    if (!time || !edition)
        return nullptr;
    return std::make_shared<GrabItem>(*time, *edition);
}

void GrabItem::encodeWithCoder(NSCoder& coder) const
{
    // The keys must match those in initWithCoder, which gives null if either value can't be read.
    encodeCMTime(coder, m_time, kTimeKey);
    encodeCodableStuct(coder, m_edition, kEditionKey);
}

std::string GrabItem::description() const
{
    return "GrabItem<time: " + hhmmssmsDesc(m_time) + ">";
}

NSObjectValue GrabItem::valueForKey(const std::string& key) const
{
    if (key == kTimeKey)
        return NSObjectValue::box(m_time);
    if (key == kThumbnailKey) {
        const auto image = thumbnail();
        // A missing image gives an empty value rather than a boxed null.
        return image ? NSObjectValue::box(image) : NSObjectValue();
    }
    return NSObject::valueForKey(key);
}
