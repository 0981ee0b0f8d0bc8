#pragma once

#include "Platform/Dispatch/DispatchObject.h"
#include "Platform/QuartzCore/CALayer.h"

#include <cstdint>
#include <memory>
#include <string>

class AVPlayer;
class NSObject;

// How the picture sits in a player layer's bounds.
inline constexpr const char* AVLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
inline constexpr const char* AVLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
inline constexpr const char* AVLayerVideoGravityResize = "AVLayerVideoGravityResize";

// A layer that shows the pictures of a player: each picture of the player's feed becomes the
// layer's contents on the main thread, in order, with no fade between pictures. The picture
// is the movie's stored picture, not turned: whoever hosts the layer turns it with the layer's
// transform (the movie view does, by the movie's natural orientation and the user's edition).
// By default the whole picture is fitted inside the bounds, its aspect kept.
//
// Once the layer has been drawn smaller than the pictures, each picture of the feed is first
// scaled to the size it was last drawn at, on a queue of the layer's own, so that
// drawing it costs the main thread a copy, not a scaling of the full picture; the contents are
// still the player's picture.
//
// Main thread only, like every layer.
class AVPlayerLayer : public CALayer {
public:
    static std::shared_ptr<AVPlayerLayer> playerLayerWithPlayer(std::shared_ptr<AVPlayer> player);
    AVPlayerLayer();
    ~AVPlayerLayer() override;

    std::shared_ptr<AVPlayer> player() const { return m_player; }
    void setPlayer(std::shared_ptr<AVPlayer> player);

    const std::string& videoGravity() const { return m_videoGravity; }
    void setVideoGravity(const std::string& gravity);

    // Where the picture lies in the bounds (the layer's own coordinates); a zero rectangle while
    // the player's item has no size yet.
    CGRect videoRect() const;
    // Whether a picture has been shown.
    bool isReadyForDisplay() const { return static_cast<bool>(contents()); }

protected:
    void drawContentsImage(CGContext& context, const CGRect& rect, const CGImageRef& image,
                           bool flippedScreen) override;

private:
    // The size the picture is drawn at: the shown picture's, else the item's.
    CGSize pictureSize() const;
    void showPicture(CGImageRef image);
    // A picture of the feed: scaled first in the background when the drawn size is known.
    void showFeedPicture(CGImageRef image);
    void showScaledPicture(std::uint64_t sequence, CGImageRef image, CGImageRef scaled);

    std::shared_ptr<AVPlayer> m_player;
    std::shared_ptr<NSObject> m_pictureToken;
    std::string m_videoGravity = AVLayerVideoGravityResizeAspect;

    // Pixels the contents were last drawn at, along the picture's own sides (zero: not drawn).
    int m_drawnWidth = 0;
    int m_drawnHeight = 0;
    // The contents at that size, and the picture it was made of.
    CGImageRef m_scaledFor;
    CGImageRef m_scaled;
    // Pictures asked to be shown, in order: a scaled picture that comes back after a later one
    // was shown is dropped.
    std::uint64_t m_requested = 0;
    std::uint64_t m_shown = 0;
    dispatch_queue_t m_scalingQueue; // serial, made when first needed
};

using AVPlayerLayerRef = std::shared_ptr<AVPlayerLayer>;
