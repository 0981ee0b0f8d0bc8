/*
 * Wraps one movie file and builds its parts on demand. Making the movie player pulls in the
 * platform player, which pulls in the asset; geometry, duration and playability are read from that
 * same asset. A once flag guards each part, so threads may race to ask first, and a part is not
 * replaced afterwards. The edition and the thumbnail can be set later, so they share one mutex
 * instead, which is released before a change of edition is posted.
 */
#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"

#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "OrbelFoundation/Core/Sources/Geometry/CGSize+Geometry.h"
#include "OrbelGraphics/Media/AVAsset+Media.h"
#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelGraphics/Media/CMTimeRange+Media.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "OrbelMovieKit/Core/Sources/Movie/MovieThumbnailer.h"
#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AVFoundation/AVPlayerItem.h"
#include "Platform/MediaInfoKit/MIKMediaInfo.h"
#include "Platform/MP4MetadataKit/MP4Metadata.h"

#include <cmath>

// Computed together on first use: each needs the asset's tracks, which are read once.
struct Movie::Geometry {
    CGSize resolution = CGSizeZero;
    Orientation orientation = Orientation::Up;
    CGAffineTransform naturalTransform = CGAffineTransformIdentity;
    CGSize uprightResolution = CGSizeZero;
};

std::shared_ptr<Movie> Movie::movieWithFileURL(const NSURL& fileURL)
{
    return std::shared_ptr<Movie>(new Movie(fileURL));
}

Movie::Movie(NSURL fileURL) : m_fileURL(std::move(fileURL)) {}

Movie::~Movie()
{
    // The player first: it takes its observers off the platform player, which must still exist.
    m_player.reset();
}

std::string Movie::filename() const
{
    return m_fileURL.lastPathComponent();
}

std::string Movie::title() const
{
    return m_fileURL.URLByDeletingPathExtension().lastPathComponent();
}

std::shared_ptr<MIKMediaInfo> Movie::mediaInfo() const
{
    std::call_once(m_mediaInfoOnce, [this] { m_mediaInfo = MIKMediaInfo::initWithFileURL(m_fileURL); });
    return m_mediaInfo;
}

std::shared_ptr<MP4Metadata> Movie::metadata() const
{
    std::call_once(m_metadataOnce, [this] { m_metadata = MP4Metadata::initWithFileURL(m_fileURL); });
    return m_metadata;
}

std::shared_ptr<AVURLAsset> Movie::avasset() const
{
    std::call_once(m_assetOnce, [this] {
        AVURLAssetOptions options;
        options.preferPreciseDurationAndTiming = true;
        m_asset = AVURLAsset::URLAssetWithURL(m_fileURL, options);
    });
    return m_asset;
}

std::shared_ptr<AVPlayer> Movie::avplayer() const
{
    std::call_once(m_avplayerOnce, [this] {
        // avasset() runs its own once flag inside this one. The nesting must stay one way:
        // building the asset must not lead back to avplayer(), which would re-enter a flag that is
        // still active.
        auto player = AVPlayer::playerWithPlayerItem(AVPlayerItem::playerItemWithAsset(avasset()));
        player->setVolume(1.0f);
        m_avplayer = std::move(player);
    });
    return m_avplayer;
}

CMTime Movie::duration() const
{
    return avasset()->duration();
}

CMTimeRange Movie::timeRange() const
{
    return makeTimeRange(duration());
}

bool Movie::playable() const
{
    return avasset()->isPlayable();
}

AVAssetUnplayableReason Movie::unplayableReason() const
{
    return avasset()->unplayableReason();
}

// The player's constructor calls avplayer(), timeRange() and playable() while this once flag is
// active, so it must not ask the movie for its player. shared_from_this() throws std::bad_weak_ptr
// if no shared pointer owns the movie.
std::shared_ptr<MoviePlayer> Movie::player() const
{
    std::call_once(m_playerOnce, [this] { m_player = MoviePlayer::makeForMovie(const_cast<Movie&>(*this)); });
    // Shares the movie's ownership: the player's movie lives as long as anyone holds either.
    return std::shared_ptr<MoviePlayer>(std::const_pointer_cast<Movie>(shared_from_this()), m_player.get());
}

// The reference stays valid for the movie's life, because m_geometry is set once and then left
// alone.
const Movie::Geometry& Movie::geometry() const
{
    std::call_once(m_geometryOnce, [this] {
        auto geometry = std::make_unique<Geometry>();
        const AVAsset& asset = *avasset();
        geometry->resolution = computeNaturalSize(asset);
        geometry->naturalTransform = computeNaturalTransform(asset);
        geometry->orientation = orientationForTransform(geometry->naturalTransform);
        // Turning the rectangle gives its bounding box: 1920 × 1080 through a quarter turn becomes
        // 1080 wide and 1920 high, wherever the translation puts the origin, so only the size is
        // used.
        const CGRect shown = CGRectApplyAffineTransform(
            CGRectMake(0, 0, geometry->resolution.width, geometry->resolution.height), geometry->naturalTransform);
        // The transform's sides are a quarter turn's: round off what the doubles add.
        geometry->uprightResolution = CGSizeMake(std::round(std::abs(shown.size.width) * 1e6) / 1e6,
                                                 std::round(std::abs(shown.size.height) * 1e6) / 1e6);
        m_geometry = std::move(geometry);
    });
    return *m_geometry;
}

CGSize Movie::resolution() const
{
    return geometry().resolution;
}

Orientation Movie::orientation() const
{
    return geometry().orientation;
}

CGAffineTransform Movie::naturalTransform() const
{
    return geometry().naturalTransform;
}

CGSize Movie::uprightResolution() const
{
    return geometry().uprightResolution;
}

CGSize Movie::editedResolution() const
{
    // The file's own turn comes first, then the user's. A stored 1920 × 1080 picture with a
    // quarter turn is 1080 × 1920 upright, and an edition to Right makes it 1920 × 1080 again.
    return imageEdition().applyToSize(uprightResolution());
}

MovieEdition Movie::imageEdition() const
{
    std::lock_guard lock(m_mutex);
    return m_imageEdition;
}

void Movie::setImageEdition(const MovieEdition& edition)
{
    changeImageEdition([&](MovieEdition& stored) { stored = edition; });
}

void Movie::changeImageEdition(const std::function<void(MovieEdition&)>& change)
{
    {
        // The callback runs with the mutex held, and std::mutex is not recursive: a change that
        // calls imageEdition() or thumbnail() on the same movie would deadlock. The inner scope
        // ends before the post, so observers can read the new edition.
        std::lock_guard lock(m_mutex);
        change(m_imageEdition);
    }
    NC->postNotificationName(MovieDidChangeEditionNotification, this);
}

CGImageRef Movie::thumbnail() const
{
    std::lock_guard lock(m_mutex);
    return m_thumbnail;
}

// The picture is made without the lock, so readers of the edition do not wait for it. Two threads
// may therefore both make one; the first stored is kept, and the later thread returns that one
// too.
CGImageRef Movie::generateThumbnail()
{
    if (CGImageRef made = thumbnail())
        return made;
    MovieThumbnailer thumbnailer(*this);
    thumbnailer.setMaximumSize(CGSizeMakeSquare(300));
    CGImageRef image = thumbnailer.imageAtInaccurateTime(middle(duration()));
    std::lock_guard lock(m_mutex);
    if (!m_thumbnail)
        m_thumbnail = std::move(image);
    return m_thumbnail;
}

std::vector<NSURL> Movie::URLsFromMovies(const std::vector<std::shared_ptr<Movie>>& movies)
{
    std::vector<NSURL> urls;
    urls.reserve(movies.size());
    for (const auto& movie : movies)
        urls.push_back(movie->fileURL());
    return urls;
}

std::vector<std::shared_ptr<Movie>> Movie::moviesFromURLs(const std::vector<NSURL>& urls)
{
    std::vector<std::shared_ptr<Movie>> movies;
    movies.reserve(urls.size());
    // Equal locations give separate movies, each with its own asset, player and edition.
    for (const auto& url : urls)
        movies.push_back(movieWithFileURL(url));
    return movies;
}
