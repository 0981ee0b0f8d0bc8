#include "Kadrix/Core/Sources/Document/GrabsThumbnailer.h"

#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDBlock.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDQueue.h"
#include "OrbelMovieKit/Core/Sources/Movie/MovieThumbnailer.h"

#include <mutex>
#include <optional>

// What the background work shares with the thumbnailer. `owner` is read and cleared on the main
// thread only: delegate calls made after the thumbnailer went are dropped.
struct GrabsThumbnailer::Renderer {
    MovieRef movie;
    std::function<CGFloat()> screenScale;
    GrabsThumbnailer* owner = nullptr;

    std::once_flag once;
    std::optional<GCDQueue> queue;
    std::unique_ptr<MovieThumbnailer> thumbnailer;

    // Made once, also when two background blocks arrive together.
    GCDQueue& thumbnailerQueue()
    {
        std::call_once(once, [this] {
            queue = GCDQueue::createSerial(MB->bundleIdentifier().value_or("Kadrix") + ".thumbnailerQueue");
        });
        return *queue;
    }

    CGImageRef render(const GrabItem& item)
    {
        CGImageRef image;
        thumbnailerQueue().sync([&] {
            if (!thumbnailer) {
                thumbnailer = std::make_unique<MovieThumbnailer>(*movie);
                const CGFloat scale = screenScale ? screenScale() : 1.0;
                const CGFloat side = thumbnailSidePoints * (scale > 0 ? scale : 1.0);
                thumbnailer->setMaximumSize(CGSize{side, side});
            }
            thumbnailer->setEdition(item.edition());
            image = thumbnailer->imageAtAccurateTime(item.time());
        });
        return image;
    }

    // Runs `call` with the delegate synchronously on the main queue, when both are still there.
    void tellDelegate(const std::weak_ptr<GrabsThumbnailerDelegate>& delegate,
                      const std::function<void(GrabsThumbnailerDelegate&, GrabsThumbnailer&)>& call)
    {
        GCDBlock::sync(GCDQueue::Main(), [&] {
            const auto target = delegate.lock();
            if (target && owner)
                call(*target, *owner);
        });
    }
};

GrabsThumbnailer::GrabsThumbnailer(MovieRef movie, std::function<CGFloat()> screenScale)
    : m_renderer(std::make_shared<Renderer>())
{
    m_renderer->movie = std::move(movie);
    m_renderer->screenScale = std::move(screenScale);
    m_renderer->owner = this;
}

GrabsThumbnailer::~GrabsThumbnailer()
{
    m_renderer->owner = nullptr;
}

const MovieRef& GrabsThumbnailer::movie() const
{
    return m_renderer->movie;
}

void GrabsThumbnailer::generateThumbnail(const GrabItemRef& item, std::function<void()> completion)
{
    GCDBlock::async(GCDQueue::Utility(), [renderer = m_renderer, item, completion = std::move(completion)] {
        item->setThumbnail(renderer->render(*item));
        GCDBlock::async(GCDQueue::Main(), [completion] {
            if (completion)
                completion();
        });
    });
}

void GrabsThumbnailer::generateThumbnails(const std::vector<GrabItemRef>& items)
{
    GCDBlock::async(GCDQueue::Utility(), [renderer = m_renderer, delegate = m_delegate, items] {
        renderer->tellDelegate(delegate, [&](GrabsThumbnailerDelegate& target, GrabsThumbnailer& owner) {
            target.grabsThumbnailerDidStart(owner, items);
        });
        const std::size_t count = items.size();
        for (std::size_t i = 0; i < count; ++i) {
            items[i]->setThumbnail(renderer->render(*items[i]));
            const double progress = static_cast<double>(i + 1) / static_cast<double>(count);
            renderer->tellDelegate(delegate, [&](GrabsThumbnailerDelegate& target, GrabsThumbnailer& owner) {
                target.grabsThumbnailerDidUpdateProgress(owner, progress);
            });
        }
        renderer->tellDelegate(delegate, [&](GrabsThumbnailerDelegate& target, GrabsThumbnailer& owner) {
            target.grabsThumbnailerDidFinish(owner, items);
        });
    });
}
