#include "Kadrix/Core/Sources/Document/GrabsThumbnailer.h"

#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDBlock.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDQueue.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "OrbelMovieKit/Core/Sources/Movie/MovieThumbnailer.h"

#include <malloc.h>

#include <atomic>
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
    std::optional<CGFloat> side; // pixels, asked of the screen once
    bool decoding = false; // the thumbnailer has decoded since it was made
    // Renderings asked for and not done yet.
    std::atomic<std::size_t> pending{0};

    // Made once, also when two background blocks arrive together.
    GCDQueue& thumbnailerQueue()
    {
        std::call_once(once, [this] {
            queue = GCDQueue::createSerial(MB->bundleIdentifier().value_or("Kadrix") + ".thumbnailerQueue");
        });
        return *queue;
    }

    // `still`, when given, is the player's picture at the item's time: no decoding is needed.
    CGImageRef render(const GrabItem& item, const std::shared_ptr<const AVPlayerStillPicture>& still = nullptr)
    {
        CGImageRef image;
        thumbnailerQueue().sync([&] {
            if (!side) {
                const CGFloat scale = screenScale ? screenScale() : 1.0;
                side = thumbnailSidePoints * (scale > 0 ? scale : 1.0);
            }
            if (!thumbnailer) {
                thumbnailer = std::make_unique<MovieThumbnailer>(*movie);
                thumbnailer->setMaximumSize(CGSize{*side, *side});
            }
            thumbnailer->setEdition(item.edition());
            if (still)
                image = thumbnailer->imageFromStillPicture(*still);
            if (!image) {
                image = thumbnailer->imageAtAccurateTime(item.time());
                decoding = true;
            }
            --pending;
        });
        return image;
    }

    // Once no rendering waits, the thumbnailer lets its decoder go (at 4K it holds a hundred
    // megabytes of pictures); the next rendering makes one again. Called after the pictures have
    // been handed over, so that nobody waits for it.
    void releaseWhenIdle()
    {
        thumbnailerQueue().sync([&] {
            if (pending.load() != 0 || !decoding)
                return;
            thumbnailer.reset();
            decoding = false;
            // The decoder's threads allocated those pictures in arenas of their own, which keep
            // freed memory until they are trimmed.
            malloc_trim(0);
        });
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
    // A paused player shows the very picture asked for, more often than not: made from it, the
    // thumbnail needs no decoding from the keyframe.
    std::shared_ptr<const AVPlayerStillPicture> still;
    if (const auto player = m_renderer->movie ? m_renderer->movie->player() : nullptr)
        still = player->pausedPictureAtTime(item->time());
    ++m_renderer->pending;
    GCDBlock::async(GCDQueue::Utility(), [renderer = m_renderer, item, still, completion = std::move(completion)] {
        item->setThumbnail(renderer->render(*item, still));
        GCDBlock::async(GCDQueue::Main(), [completion] {
            if (completion)
                completion();
        });
        renderer->releaseWhenIdle();
    });
}

void GrabsThumbnailer::generateThumbnails(const std::vector<GrabItemRef>& items)
{
    m_renderer->pending += items.size();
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
        renderer->releaseWhenIdle();
    });
}
