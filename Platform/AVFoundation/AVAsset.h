#pragma once

#include "Platform/AVFoundation/AVAssetUnplayableReason.h"
#include "Platform/AVFoundation/AVMediaFormat.h"
#include "Platform/CoreGraphics/CGAffineTransform.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreMedia/CMTimeRange.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSURL.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace MediaEngine {
struct ProbeResult;
struct PictureIndex;
}

// One piece of descriptive information of an asset or a track ("title", "artist"...).
struct AVMetadataItem {
    std::string key; // as the container names it
    std::string commonKey; // "title", "artist", "albumName", "creationDate", "description"... or ""
    std::string stringValue;
};

// One track of an asset, as the file describes it. Cover pictures stored as a picture stream
// are not tracks. Of several video tracks, the movie's pictures are those of the first enabled
// one: the image generator, the player and the export show that one.
class AVAssetTrack {
public:
    int trackID() const { return m_trackID; }
    const std::string& mediaType() const { return m_mediaType; }
    bool isPlayable() const { return m_playable; }
    // Whether the file marks the track as one to present (QuickTime and MP4 do; in other
    // containers every track is).
    bool isEnabled() const { return m_enabled; }
    // The picture size as shown, before any turn (zero for sound): the stored size with the
    // pixel aspect applied along the width, as the track header of an anamorphic movie gives it
    // (720 × 576 pixels at 64:45 are 1024 × 576; 720 × 480 at 32:27 are 853.33 × 480).
    CGSize naturalSize() const { return m_naturalSize; }
    // The turn (and mirror) the file asks players to show the picture with, from its display
    // matrix: the platform's form, a quarter turn carrying its translation into positive
    // coordinates (a phone's portrait movie: 0, 1, -1, 0, height, 0).
    CGAffineTransform preferredTransform() const { return m_preferredTransform; }
    float nominalFrameRate() const { return m_nominalFrameRate; }
    CMTimeRange timeRange() const { return m_timeRange; }
    float estimatedDataRate() const { return m_estimatedDataRate; }
    const std::string& languageCode() const { return m_languageCode; }
    const std::string& codecName() const { return m_codecName; }
    const std::vector<AVMetadataItem>& metadata() const { return m_metadata; }

private:
    friend class AVAsset;
    int m_trackID = 0;
    std::string m_mediaType;
    bool m_playable = false;
    bool m_enabled = true;
    CGSize m_naturalSize;
    CGAffineTransform m_preferredTransform = CGAffineTransformIdentity;
    float m_nominalFrameRate = 0;
    CMTimeRange m_timeRange = kCMTimeRangeZero;
    float m_estimatedDataRate = 0;
    std::string m_languageCode;
    std::string m_codecName;
    std::vector<AVMetadataItem> m_metadata;
    int m_streamIndex = -1;
};

enum class AVKeyValueStatus { Unknown = 0, Loading = 1, Loaded = 2, Failed = 3, Cancelled = 4 };

// A movie or sound, read once on first use (or by loadValuesAsynchronouslyForKeys) and then
// answered from memory: safe to share and read from any thread. Reading a file never fails
// here: a file that cannot be read is an asset that is not playable, has no tracks and a
// loadError that says why.
class AVAsset : public std::enable_shared_from_this<AVAsset> {
public:
    virtual ~AVAsset();

    CMTime duration() const;
    bool isPlayable() const;
    bool isReadable() const;
    const std::vector<AVAssetTrack>& tracks() const;
    std::vector<AVAssetTrack> tracksWithMediaType(const std::string& mediaType) const;
    std::optional<AVAssetTrack> trackWithTrackID(int trackID) const;
    const std::vector<AVMetadataItem>& metadata() const;
    const std::vector<AVMetadataItem>& commonMetadata() const;
    // Why the file is not playable; nothing for a playable one.
    std::optional<NSError> loadError() const;
    // The same as a kind, for people: None for a playable asset.
    AVAssetUnplayableReason unplayableReason() const;

    // Reads the file on the global queue, then calls the handler there. The keys are
    // accepted for the platform's sake: everything is read at once.
    void loadValuesAsynchronouslyForKeys(const std::vector<std::string>& keys, std::function<void()> handler);
    AVKeyValueStatus statusOfValueForKey(const std::string& key, NSError* outError) const;

    // The engine's view of the file (for the image generator, the player and the exporter).
    const MediaEngine::ProbeResult& probe() const;
    // A bare stream's pictures, which have no times of their own: the stream is decoded once, at
    // the first call (on the calling thread; other callers wait for it), and every reader of the
    // asset goes straight to its picture from then on. nullptr for a movie in a container, or when
    // the stream cannot be read.
    std::shared_ptr<const MediaEngine::PictureIndex> pictureIndex() const;
    const std::string& filePath() const { return m_path; }

protected:
    explicit AVAsset(std::string path);

private:
    void load() const;

    std::string m_path;
    mutable std::once_flag m_loadOnce;
    mutable std::unique_ptr<MediaEngine::ProbeResult> m_probe;
    mutable std::vector<AVAssetTrack> m_tracks;
    mutable std::vector<AVMetadataItem> m_metadata;
    mutable std::vector<AVMetadataItem> m_commonMetadata;
    mutable std::once_flag m_indexOnce;
    mutable std::shared_ptr<const MediaEngine::PictureIndex> m_pictureIndex;
};

using AVAssetRef = std::shared_ptr<AVAsset>;

// Options of a URL asset. Timing is always read precisely from the streams.
struct AVURLAssetOptions {
    bool preferPreciseDurationAndTiming = false;
};
inline constexpr const char AVURLAssetPreferPreciseDurationAndTimingKey[] =
    "AVURLAssetPreferPreciseDurationAndTimingKey";

class AVURLAsset : public AVAsset {
public:
    static std::shared_ptr<AVURLAsset> URLAssetWithURL(const NSURL& url, const AVURLAssetOptions& options = {});
    const NSURL& URL() const { return m_url; }

private:
    AVURLAsset(const NSURL& url, const AVURLAssetOptions& options);
    NSURL m_url;
    AVURLAssetOptions m_options;
};
