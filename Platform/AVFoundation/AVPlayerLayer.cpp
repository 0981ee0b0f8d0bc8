/*
 * Shows a player's pictures as layer contents, keeping beside them a copy scaled to the size last
 * drawn. A feed picture goes either straight to the contents or through the scaling queue and back
 * to the main queue, where a sequence number decides whether it is still wanted. Drawing closes
 * the loop: it measures the size in device pixels, which the next feed picture is scaled to, and
 * uses the scaled copy when it fits exactly.
 */
#include "Platform/AVFoundation/AVPlayerLayer.h"

#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AVFoundation/AVPlayerItem.h"
#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/CoreGraphics/QtBridge.h"
#include "Platform/Dispatch/DispatchQueue.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <vector>
#include <cmath>

namespace {

const char* contentsGravityFor(const std::string& videoGravity)
{
    if (videoGravity == AVLayerVideoGravityResizeAspectFill)
        return kCAGravityResizeAspectFill;
    if (videoGravity == AVLayerVideoGravityResize)
        return kCAGravityResize;
    return kCAGravityResizeAspect;
}

} // namespace

std::shared_ptr<AVPlayerLayer> AVPlayerLayer::playerLayerWithPlayer(std::shared_ptr<AVPlayer> player)
{
    // The player is set after construction because setPlayer takes a weak pointer to the layer,
    // which is empty until a shared_ptr owns it.
    auto layer = std::make_shared<AVPlayerLayer>();
    layer->setPlayer(std::move(player));
    return layer;
}

AVPlayerLayer::AVPlayerLayer()
{
    // A new picture replaces the old one at once: a fade would blur motion.
    setActions({{"contents", nullptr}});
    setContentsGravity(contentsGravityFor(m_videoGravity));
}

AVPlayerLayer::~AVPlayerLayer()
{
    if (m_player && m_pictureToken)
        m_player->pictureFeed()->removePictureHandler(m_pictureToken);
}

void AVPlayerLayer::setPlayer(std::shared_ptr<AVPlayer> player)
{
    if (player == m_player)
        return;
    if (m_player && m_pictureToken)
        m_player->pictureFeed()->removePictureHandler(m_pictureToken);
    // The token belongs to the old player's feed. Clearing it keeps a layer left without a player
    // from holding on to a handler already removed.
    m_pictureToken.reset();
    m_player = std::move(player);
    if (!m_player) {
        showPicture(nullptr);
        return;
    }
    // The feed's handler may outlive nothing: it holds the layer weakly.
    std::weak_ptr<CALayer> weak = weak_from_this();
    m_pictureToken = m_player->pictureFeed()->addPictureHandler([weak](const AVPlayerPicture& picture) {
        if (const auto layer = weak.lock())
            static_cast<AVPlayerLayer&>(*layer).showFeedPicture(picture.image);
    });
    // A paused player shows its picture already: take it now rather than at the next one.
    showPicture(m_player->pictureFeed()->currentPicture().image);
}

void AVPlayerLayer::setVideoGravity(const std::string& gravity)
{
    // An unknown gravity is stored as ResizeAspect, so that videoRect and the contents gravity
    // follow the same rule.
    m_videoGravity = gravity == AVLayerVideoGravityResizeAspectFill || gravity == AVLayerVideoGravityResize
        ? gravity
        : std::string(AVLayerVideoGravityResizeAspect);
    setContentsGravity(contentsGravityFor(m_videoGravity));
}

void AVPlayerLayer::showPicture(CGImageRef image)
{
    // With request 5 still being scaled, this makes both counters 6, and 5 is dropped on its
    // return. The same happens to pictures of a previous player when setPlayer shows the new
    // one's.
    m_shown = ++m_requested; // what the queue still scales comes too late
    if (image.get() == contents().get())
        return;
    setContents(std::move(image));
}

void AVPlayerLayer::showFeedPicture(CGImageRef image)
{
    const int width = m_drawnWidth, height = m_drawnHeight;
    // Scaling is skipped when it can't help: no picture, the one already shown, a layer not drawn
    // yet, or a drawn size at least the picture's both ways. A 1920x1080 picture drawn at 960x540
    // is scaled; drawn at 1920x1080 it is shown as it is. The size is copied first because the
    // queue's block must not read members that the main thread changes.
    if (!image || image.get() == contents().get() || width <= 0 || height <= 0
        || (std::size_t(width) >= image->width() && std::size_t(height) >= image->height())) {
        showPicture(std::move(image));
        return;
    }
    if (!m_scalingQueue)
        m_scalingQueue = dispatch_queue_create("Platform.AVPlayerLayer.scaling");
    const std::uint64_t sequence = ++m_requested;
    std::weak_ptr<CALayer> weak = weak_from_this();
    dispatch_async(m_scalingQueue, [weak, image, width, height, sequence] {
        // Interpolated as the view drew the full picture (a fifth cheaper than Qt's area
        // averaging), straight into the pixels of the picture shown.
        std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
        {
            // The QImage wraps the vector's memory without copying it, at four bytes a pixel. The
            // inner scope ends the painter, then the image, before the vector is moved into the
            // new picture.
            QImage scaled(reinterpret_cast<uchar*>(pixels.data()), width, height, qsizetype(width) * 4,
                          QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&scaled);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(0, 0, width, height), QtBridge::toQImage(*image));
        }
        CGImageRef picture = CGImage::create(std::size_t(width), std::size_t(height), std::move(pixels));
        // Layer state is touched on the main thread alone, so the result goes back there. The full
        // picture travels along, as it is what becomes the contents.
        dispatch_async(dispatch_get_main_queue(), [weak, image, picture, sequence] {
            if (const auto layer = weak.lock())
                static_cast<AVPlayerLayer&>(*layer).showScaledPicture(sequence, image, picture);
        });
    });
}

void AVPlayerLayer::showScaledPicture(std::uint64_t sequence, CGImageRef image, CGImageRef scaled)
{
    if (sequence <= m_shown)
        return;
    m_shown = sequence;
    // The scaled copy is in place before the contents change, so a draw that follows finds the
    // pair matching.
    m_scaledFor = image;
    m_scaled = std::move(scaled);
    if (image.get() != contents().get())
        setContents(std::move(image));
}

void AVPlayerLayer::drawContentsImage(CGContext& context, const CGRect& rect, const CGImageRef& image,
                                      bool flippedScreen)
{
    // The pixels the picture covers along its own sides, whatever the turn.
    const CGAffineTransform t = context.getUserSpaceToDeviceSpaceTransform();
    // The length of a transformed unit vector gives the scale along that side even when turned:
    // for a quarter turn with a = 0 and b = 2, a side of 100 covers 200 pixels. Sizes that are not
    // finite, or reach 16384, leave the last measured size in place.
    const double width = std::hypot(t.a, t.b) * rect.size.width;
    const double height = std::hypot(t.c, t.d) * rect.size.height;
    if (std::isfinite(width) && std::isfinite(height) && width < 16384 && height < 16384) {
        m_drawnWidth = int(std::lround(width));
        m_drawnHeight = int(std::lround(height));
    }
    // The copy is drawn only for the very picture it was made from and at exactly the current
    // size. After a resize it is let go and the full picture is drawn, until a feed picture has
    // been scaled to the new size.
    if (m_scaled && image.get() == m_scaledFor.get() && m_scaled->width() == std::size_t(m_drawnWidth)
        && m_scaled->height() == std::size_t(m_drawnHeight)) {
        CALayer::drawContentsImage(context, rect, m_scaled, flippedScreen);
        return;
    }
    m_scaled = nullptr;
    m_scaledFor = nullptr;
    CALayer::drawContentsImage(context, rect, image, flippedScreen);
}

CGSize AVPlayerLayer::pictureSize() const
{
    if (const CGImageRef& image = contents())
        return CGSizeMake(CGFloat(image->width()), CGFloat(image->height()));
    if (m_player && m_player->currentItem())
        return m_player->currentItem()->presentationSize();
    return CGSizeZero;
}

CGRect AVPlayerLayer::videoRect() const
{
    const CGRect b = bounds();
    const CGSize picture = pictureSize();
    // Written as negated comparisons so that a size that is not a number also gives the zero
    // rectangle.
    if (!(picture.width > 0) || !(picture.height > 0) || !(b.size.width > 0) || !(b.size.height > 0))
        return CGRectZero;
    if (m_videoGravity == AVLayerVideoGravityResize)
        return b;
    const CGFloat sx = b.size.width / picture.width;
    const CGFloat sy = b.size.height / picture.height;
    // For a 200x100 picture in 100x100 bounds at the origin, sx is 0.5 and sy is 1. Fitting takes
    // 0.5, giving 100x50 at y = 25; filling takes 1, giving 200x100 at x = -50, beyond the bounds
    // on both sides.
    const CGFloat s = m_videoGravity == AVLayerVideoGravityResizeAspectFill ? std::max(sx, sy) : std::min(sx, sy);
    const CGSize size = CGSizeMake(picture.width * s, picture.height * s);
    return CGRectMake(CGRectGetMidX(b) - size.width / 2, CGRectGetMidY(b) - size.height / 2, size.width, size.height);
}
