#pragma once

#include "OrbelMovieKit/Core/Sources/Movie/MovieEdition.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/CoreMedia/CMTime.h"
#include "Platform/Foundation/NSCoder.h"
#include "Platform/Foundation/NSObject.h"

#include <memory>
#include <mutex>
#include <string>

// One grab: the movie time the user captured and the image edition the movie had then. The
// picture itself is never kept; it is rendered again from the movie whenever it is needed. The
// thumbnail is set by the grab thumbnailer from a background queue before the item reaches the
// grab manager, and only read afterwards. Items compare by identity.
class GrabItem : public NSObject, public NSCoding {
public:
    GrabItem(const CMTime& time, const MovieEdition& edition);

    const CMTime& time() const { return m_time; }
    const MovieEdition& edition() const { return m_edition; }

    CGImageRef thumbnail() const;
    void setThumbnail(CGImageRef thumbnail);

    // Archives hold "time" and "edition"; never the thumbnail. An archive comes from outside
    // (restored windows, the pasteboard): an entry that is absent or of another kind, or an
    // orientation outside the four, makes no item (nullptr).
    static std::shared_ptr<GrabItem> initWithCoder(NSCoder& coder);
    void encodeWithCoder(NSCoder& coder) const override;

    // "GrabItem<time: 00:01:05:500>": how console messages name a grab.
    std::string description() const override;
    std::string className() const override { return "GrabItem"; }
    // "time" and "thumbnail", for key-value access.
    NSObjectValue valueForKey(const std::string& key) const override;

private:
    const CMTime m_time;
    const MovieEdition m_edition;
    mutable std::mutex m_mutex; // the thumbnail crosses from the thumbnailer's queue
    CGImageRef m_thumbnail;
};

using GrabItemRef = std::shared_ptr<GrabItem>;
