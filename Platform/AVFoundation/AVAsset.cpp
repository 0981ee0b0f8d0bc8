/*
 * Describes a media file by probing it once, on first need, and answering later questions from the
 * stored result. load turns the probe's streams into tracks and its tags into metadata items; the
 * getters reach it directly or through probe, so whichever comes first blocks its caller while the
 * file is read. loadValuesAsynchronouslyForKeys does that work on a background queue instead. The
 * picture index has its own once flag and is built separately, when first asked for.
 */
#include "Platform/AVFoundation/AVAsset.h"

#include "Platform/AVFoundation/Engine/MediaProbe.h"
#include "Platform/AVFoundation/Engine/VideoFrameReader.h"
#include "Platform/Dispatch/DispatchQueue.h"

#include <algorithm>

namespace {

// Matching ignores case, so "Author" and "ARTIST" both give "artist". An unknown key gives an
// empty string, which load uses to keep the item out of the common metadata.
std::string commonKeyFor(const std::string& key)
{
    std::string lower = key;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "title")
        return "title";
    if (lower == "artist" || lower == "author")
        return "artist";
    if (lower == "album")
        return "albumName";
    if (lower == "date" || lower == "creation_time")
        return "creationDate";
    if (lower == "comment" || lower == "description")
        return "description";
    if (lower == "copyright")
        return "copyrights";
    if (lower == "genre")
        return "type";
    if (lower == "encoder")
        return "software";
    return "";
}

std::vector<AVMetadataItem> itemsOf(const std::vector<std::pair<std::string, std::string>>& tags)
{
    std::vector<AVMetadataItem> items;
    for (const auto& [key, value] : tags)
        items.push_back({key, commonKeyFor(key), value});
    return items;
}

// The platform's form of a display matrix: the quarter turn (and mirror) with a translation
// that brings the turned picture back to positive coordinates.
CGAffineTransform transformFromMatrix(const std::array<std::int32_t, 9>& m, double width, double height)
{
    // The entries are fixed point, with 65536 standing for 1.0. The translation read here is
    // replaced below by one worked out from the picture's size.
    CGAffineTransform t = CGAffineTransformMake(m[0] / 65536.0, m[1] / 65536.0, m[3] / 65536.0, m[4] / 65536.0,
                                                m[6] / 65536.0, m[7] / 65536.0);
    // The bounding box of the picture turned about the origin shows how far it must be shifted
    // back. For a 1920 by 1080 picture with a=0, b=1, c=-1, d=0, the box starts at x=-1080, y=0,
    // so tx becomes 1080 and ty 0.
    const CGRect turned =
        CGRectApplyAffineTransform(CGRectMake(0, 0, width, height), CGAffineTransformMake(t.a, t.b, t.c, t.d, 0, 0));
    t.tx = -turned.origin.x;
    t.ty = -turned.origin.y;
    // Exact zeros instead of negative zeros, so that comparisons with the quarter turns hold.
    for (double* v : {&t.a, &t.b, &t.c, &t.d, &t.tx, &t.ty})
        if (*v == 0)
            *v = 0;
    return t;
}

} // namespace

AVAsset::AVAsset(std::string path) : m_path(std::move(path)) {}

AVAsset::~AVAsset() = default;

void AVAsset::load() const
{
    // Threads arriving during the first load wait for it to finish, and afterwards the members
    // filled here are no longer written, so the getters can hand out references to them.
    std::call_once(m_loadOnce, [this] {
        auto probe = std::make_unique<MediaEngine::ProbeResult>(MediaEngine::probeFile(m_path));
        for (const MediaEngine::StreamFacts& s : probe->streams) {
            // Streams without a media type and attached pictures, such as cover art, do not become
            // tracks.
            if (s.mediaType.empty() || s.attachedPicture)
                continue;
            AVAssetTrack track;
            track.m_trackID = s.trackID;
            track.m_mediaType = s.mediaType;
            track.m_playable = s.decodable;
            track.m_enabled = s.enabled;
            track.m_streamIndex = s.index;
            track.m_codecName = s.codecName;
            track.m_languageCode = s.languageCode;
            track.m_estimatedDataRate = static_cast<float>(s.bitRate);
            track.m_metadata = itemsOf(s.metadata);
            if (s.mediaType == AVMediaTypeVideo) {
                track.m_naturalSize = CGSizeMake(s.displayWidth, s.height);
                if (s.displayMatrix)
                    track.m_preferredTransform = transformFromMatrix(*s.displayMatrix, s.displayWidth, s.height);
                track.m_nominalFrameRate = static_cast<float>(s.nominalFrameRate);
            }
            // Track times count from the probe's origin: a stream starting at 2.5 s in a file
            // whose origin is 2 s starts at 0.5 s.
            const CMTime start =
                CMTimeSubtract(MediaEngine::timeFromTicks(s.startTicks, s.timeBaseNum, s.timeBaseDen), probe->origin);
            // A negative tick count means the stream gives no length of its own, so the whole
            // file's duration stands in; zero is kept as a real length.
            const CMTime length = s.durationTicks >= 0
                ? MediaEngine::timeFromTicks(s.durationTicks, s.timeBaseNum, s.timeBaseDen)
                : probe->duration;
            track.m_timeRange = CMTimeRangeMake(start, length);
            m_tracks.push_back(std::move(track));
        }
        m_metadata = itemsOf(probe->metadata);
        for (const AVMetadataItem& item : m_metadata)
            if (!item.commonKey.empty())
                m_commonMetadata.push_back(item);
        m_probe = std::move(probe);
    });
}

const MediaEngine::ProbeResult& AVAsset::probe() const
{
    load();
    return *m_probe;
}

std::shared_ptr<const MediaEngine::PictureIndex> AVAsset::pictureIndex() const
{
    std::call_once(m_indexOnce, [this] {
        // Calling probe here cannot deadlock, because it waits on the other once flag and load
        // never asks for the index.
        const MediaEngine::ProbeResult& p = probe();
        // Leaves the index null, for good, unless the file is an elementary stream with a video
        // stream.
        if (!p.elementaryStream || p.videoStream < 0)
            return;
        NSError ignored; // a stream that cannot be read fails each of its readers the same way
        m_pictureIndex = MediaEngine::VideoFrameReader::indexPictures(m_path, p.videoStream, {}, &ignored);
    });
    return m_pictureIndex;
}

CMTime AVAsset::duration() const
{
    return probe().duration;
}
bool AVAsset::isPlayable() const
{
    return probe().playable;
}
bool AVAsset::isReadable() const
{
    return probe().opened;
}

const std::vector<AVAssetTrack>& AVAsset::tracks() const
{
    load();
    return m_tracks;
}

std::vector<AVAssetTrack> AVAsset::tracksWithMediaType(const std::string& mediaType) const
{
    std::vector<AVAssetTrack> found;
    for (const AVAssetTrack& track : tracks())
        if (track.mediaType() == mediaType)
            found.push_back(track);
    return found;
}

std::optional<AVAssetTrack> AVAsset::trackWithTrackID(int trackID) const
{
    for (const AVAssetTrack& track : tracks())
        if (track.trackID() == trackID)
            return track;
    return std::nullopt;
}

const std::vector<AVMetadataItem>& AVAsset::metadata() const
{
    load();
    return m_metadata;
}

const std::vector<AVMetadataItem>& AVAsset::commonMetadata() const
{
    load();
    return m_commonMetadata;
}

std::optional<NSError> AVAsset::loadError() const
{
    const auto& p = probe();
    if (p.playable)
        return std::nullopt;
    // Also reached by a file that opened but cannot be played, for which statusOfValueForKey still
    // reports Loaded.
    return p.error;
}

AVAssetUnplayableReason AVAsset::unplayableReason() const
{
    const auto& p = probe();
    return p.playable ? AVAssetUnplayableReason::None : p.unplayableReason;
}

// The keys are not looked at: everything is loaded together. The handler runs on the queue's
// thread, also when the file could not be opened, so it has to check the status itself and move to
// the main thread for interface work. The asset must already be owned by a shared_ptr, or
// shared_from_this throws.
void AVAsset::loadValuesAsynchronouslyForKeys(const std::vector<std::string>&, std::function<void()> handler)
{
    // The platform loads in the background; so does this asset, on the global queue. The block
    // keeps the asset alive until the handler has run.
    dispatch_async(dispatch_get_global_queue(QOS_CLASS_USER_INITIATED, 0),
                   [self = shared_from_this(), handler = std::move(handler)] {
                       self->load();
                       if (handler)
                           handler();
                   });
}

AVKeyValueStatus AVAsset::statusOfValueForKey(const std::string&, NSError* outError) const
{
    // The answer is the same for whatever key is asked, and asking may itself trigger the load.
    // outError is written only on failure.
    const auto& p = probe();
    if (!p.opened) {
        if (outError)
            *outError = p.error;
        return AVKeyValueStatus::Failed;
    }
    return AVKeyValueStatus::Loaded;
}

// The probe takes a single string: a plain path for a file URL, the full URL text for others.
AVURLAsset::AVURLAsset(const NSURL& url, const AVURLAssetOptions& options)
    : AVAsset(url.isFileURL() ? url.path() : url.absoluteString()), m_url(url), m_options(options)
{
}

std::shared_ptr<AVURLAsset> AVURLAsset::URLAssetWithURL(const NSURL& url, const AVURLAssetOptions& options)
{
    // Shared ownership from the start is what lets the asset keep itself alive during an
    // asynchronous load.
    return std::shared_ptr<AVURLAsset>(new AVURLAsset(url, options));
}
