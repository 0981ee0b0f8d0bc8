#pragma once

#include "Kadrix/Core/Sources/Document/GrabItem.h"
#include "Kadrix/Core/Sources/Document/GrabsThumbnailerDelegate.h"
#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "Platform/CoreGraphics/CGGeometry.h"

#include <functional>
#include <memory>
#include <vector>

// Renders the thumbnails of one document's grabs in the background: the movie's picture at
// the grab's exact time, turned by the grab's edition, fitted into a square of 200 points at
// the screen's scale. Renderings take turns on one serial queue of the thumbnailer. Callers and
// the delegate are on the main thread.
//
// Between renderings the thumbnailer keeps no decoder: it makes one for each run of work.
//
// The work outlives nothing it needs: a run keeps the movie and the renderer alive until it
// ends, and holds the delegate weakly, so a document may go while its thumbnails are made.
class GrabsThumbnailer {
public:
    static constexpr CGFloat thumbnailSidePoints = 200.0;

    // `screenScale` answers the pixels per point of the screen the thumbnails are shown on; it
    // is asked once, when the first thumbnail is made. The application hands in the main
    // screen's scale; without one, 1.
    explicit GrabsThumbnailer(MovieRef movie, std::function<CGFloat()> screenScale = {});
    ~GrabsThumbnailer();
    GrabsThumbnailer(const GrabsThumbnailer&) = delete;
    GrabsThumbnailer& operator=(const GrabsThumbnailer&) = delete;

    const MovieRef& movie() const;

    std::shared_ptr<GrabsThumbnailerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<GrabsThumbnailerDelegate>& delegate) { m_delegate = delegate; }

    // Sets the item's thumbnail in the background (none when the picture cannot be rendered),
    // then runs the completion on the main queue. The delegate is not told. When the paused
    // player shows the frame at the item's time, the thumbnail is made from its picture (the same
    // pixels, without decoding).
    void generateThumbnail(const GrabItemRef& item, std::function<void()> completion);
    // The items' thumbnails in list order, telling the delegate. Returns at once.
    void generateThumbnails(const std::vector<GrabItemRef>& items);

private:
    struct Renderer;
    std::shared_ptr<Renderer> m_renderer;
    std::weak_ptr<GrabsThumbnailerDelegate> m_delegate;
};
