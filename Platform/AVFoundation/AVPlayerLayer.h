#pragma once

#include "Platform/QuartzCore/CALayer.h"

#include <memory>
#include <string>

class AVPlayer;
class NSObject;

// How the picture sits in a player layer's bounds.
inline constexpr const char* AVLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
inline constexpr const char* AVLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
inline constexpr const char* AVLayerVideoGravityResize = "AVLayerVideoGravityResize";

// A layer that shows the pictures of a player: each picture of the player's feed becomes the
// layer's contents as it arrives on the main thread, with no fade between pictures. The picture
// is the movie's stored picture, not turned: whoever hosts the layer turns it with the layer's
// transform (the movie view does, by the movie's natural orientation and the user's edition).
// By default the whole picture is fitted inside the bounds, its aspect kept.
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

private:
    // The size the picture is drawn at: the shown picture's, else the item's.
    CGSize pictureSize() const;
    void showPicture(CGImageRef image);

    std::shared_ptr<AVPlayer> m_player;
    std::shared_ptr<NSObject> m_pictureToken;
    std::string m_videoGravity = AVLayerVideoGravityResizeAspect;
};

using AVPlayerLayerRef = std::shared_ptr<AVPlayerLayer>;
