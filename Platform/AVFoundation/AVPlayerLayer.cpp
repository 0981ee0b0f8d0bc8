#include "Platform/AVFoundation/AVPlayerLayer.h"

#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AVFoundation/AVPlayerItem.h"

#include <algorithm>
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
            static_cast<AVPlayerLayer&>(*layer).showPicture(picture.image);
    });
    // A paused player shows its picture already: take it now rather than at the next one.
    showPicture(m_player->pictureFeed()->currentPicture().image);
}

void AVPlayerLayer::setVideoGravity(const std::string& gravity)
{
    m_videoGravity = gravity == AVLayerVideoGravityResizeAspectFill || gravity == AVLayerVideoGravityResize
        ? gravity
        : std::string(AVLayerVideoGravityResizeAspect);
    setContentsGravity(contentsGravityFor(m_videoGravity));
}

void AVPlayerLayer::showPicture(CGImageRef image)
{
    if (image.get() == contents().get())
        return;
    setContents(std::move(image));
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
    if (!(picture.width > 0) || !(picture.height > 0) || !(b.size.width > 0) || !(b.size.height > 0))
        return CGRectZero;
    if (m_videoGravity == AVLayerVideoGravityResize)
        return b;
    const CGFloat sx = b.size.width / picture.width;
    const CGFloat sy = b.size.height / picture.height;
    const CGFloat s = m_videoGravity == AVLayerVideoGravityResizeAspectFill ? std::max(sx, sy) : std::min(sx, sy);
    const CGSize size = CGSizeMake(picture.width * s, picture.height * s);
    return CGRectMake(CGRectGetMidX(b) - size.width / 2, CGRectGetMidY(b) - size.height / 2, size.width, size.height);
}
