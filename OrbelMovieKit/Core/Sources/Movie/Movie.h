#pragma once

#include "OrbelFoundation/Core/Sources/Geometry/Orientation.h"
#include "OrbelMovieKit/Core/Sources/Movie/MovieEdition.h"
#include "Platform/AVFoundation/AVAssetUnplayableReason.h"
#include "Platform/CoreGraphics/CGAffineTransform.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/CoreMedia/CMTimeRange.h"
#include "Platform/Foundation/NSObject.h"
#include "Platform/Foundation/NSURL.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AVPlayer;
class AVURLAsset;
class MIKMediaInfo;
class MP4Metadata;
class MoviePlayer;

// Posted on the default notification centre, with the movie as object, after every assignment
// of a movie's image edition (also one that keeps the value), on the thread that made it.
inline constexpr const char MovieDidChangeEditionNotification[] = "MovieDidChangeEditionNotification";
// Posted by a movie's player after every assignment of its clip range.
inline constexpr const char MovieDidChangeClipNotification[] = "MovieDidChangeClipNotification";

// One movie file. Made from its location alone, it never fails: a file that is missing or
// unreadable makes a movie that is not playable. The asset, the platform player, the movie
// player, the outside descriptions and the picture's geometry are made on first use, once, on
// whichever thread asks first (tasks read the movie off the main thread while the main thread
// plays it), and then kept for the movie's life.
//
// Ownership: a movie is always held by a shared pointer (movieWithFileURL). It owns its movie
// player; the player handed out shares the movie's ownership, so whoever holds the player keeps
// its movie alive, and dropping the last of both frees the two together (no cycle).
class Movie : public NSObject, public std::enable_shared_from_this<Movie> {
public:
    static std::shared_ptr<Movie> movieWithFileURL(const NSURL& fileURL);
    ~Movie() override;
    Movie(const Movie&) = delete;
    Movie& operator=(const Movie&) = delete;

    const NSURL& fileURL() const { return m_fileURL; }
    // "Holiday.mov"; "Holiday" (only the last extension goes: clip.final.mov gives clip.final).
    std::string filename() const;
    std::string title() const;

    // The outside descriptions of the file; nothing when their library is absent or cannot read
    // the file. Loaded once (as nothing too).
    std::shared_ptr<MIKMediaInfo> mediaInfo() const;
    std::shared_ptr<MP4Metadata> metadata() const;

    std::shared_ptr<AVURLAsset> avasset() const;
    std::shared_ptr<AVPlayer> avplayer() const;
    // Read from the asset at each call.
    CMTime duration() const;
    CMTimeRange timeRange() const; // from zero, lasting duration()
    bool playable() const;
    // Why the movie cannot be played (None when it can): missing, unreadable, not a movie, in
    // formats that cannot be decoded, or damaged. Read from the asset, loaded once.
    AVAssetUnplayableReason unplayableReason() const;
    std::shared_ptr<MoviePlayer> player() const;

    // The stored picture's size in pixels (no turn applied); zero without video.
    CGSize resolution() const;
    // How the file asks the picture to be turned to be shown upright.
    Orientation orientation() const;
    // The file's display transform itself (a mirror included), for drawing the picture upright.
    CGAffineTransform naturalTransform() const;
    // The picture as shown: the resolution turned by the natural transform.
    CGSize uprightResolution() const;
    // The picture as the user sees it: upright, then turned by the image edition.
    CGSize editedResolution() const;

    MovieEdition imageEdition() const;
    void setImageEdition(const MovieEdition& edition);
    // An in-place change: `change` edits the current value, which is then stored and posted as
    // one assignment.
    void changeImageEdition(const std::function<void(MovieEdition&)>& change);

    // The small thumbnail (300 pixels at most, upright, without the user's edition), nothing
    // until generateThumbnail succeeded; a failure is tried again at the next call.
    CGImageRef thumbnail() const;
    CGImageRef generateThumbnail();

    static std::vector<NSURL> URLsFromMovies(const std::vector<std::shared_ptr<Movie>>& movies);
    static std::vector<std::shared_ptr<Movie>> moviesFromURLs(const std::vector<NSURL>& urls);

    std::string className() const override { return "Movie"; }

private:
    explicit Movie(NSURL fileURL);
    struct Geometry;
    const Geometry& geometry() const;

    const NSURL m_fileURL;

    mutable std::once_flag m_assetOnce;
    mutable std::shared_ptr<AVURLAsset> m_asset;
    mutable std::once_flag m_avplayerOnce;
    mutable std::shared_ptr<AVPlayer> m_avplayer;
    mutable std::once_flag m_playerOnce;
    mutable std::unique_ptr<MoviePlayer> m_player;
    mutable std::once_flag m_geometryOnce;
    mutable std::unique_ptr<Geometry> m_geometry;
    mutable std::once_flag m_mediaInfoOnce;
    mutable std::shared_ptr<MIKMediaInfo> m_mediaInfo;
    mutable std::once_flag m_metadataOnce;
    mutable std::shared_ptr<MP4Metadata> m_metadata;

    mutable std::mutex m_mutex; // the edition and the thumbnail
    MovieEdition m_imageEdition;
    CGImageRef m_thumbnail;
};

using MovieRef = std::shared_ptr<Movie>;
