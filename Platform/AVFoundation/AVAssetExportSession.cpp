/*
 * Exports a movie or sound to a new file, either by moving its encoded packets into another
 * container or by decoding and encoding it again. A fixed preset table settles which way is taken,
 * the picture size and the file types allowed. The caller sets the output URL, file type and range
 * first, then starts the one export a session can run; run() checks these on the global queue, has
 * remux() or transcode() write a temporary file, and commits it only on success. Settings, status
 * and error are shared under m_mutex, while the cancel flag and the progress are stored without
 * it.
 */
#include "Platform/AVFoundation/AVAssetExportSession.h"

#include "Platform/AVFoundation/AVError.h"
#include "Platform/AVFoundation/Engine/FFmpegPtr.h"
#include "Platform/AVFoundation/Engine/FrameColour.h"
#include "Platform/AVFoundation/Engine/FrameConverter.h"
#include "Platform/AVFoundation/Engine/MediaProbe.h"
#include "Platform/AVFoundation/Engine/MovieEncoder.h"
#include "Platform/AVFoundation/Engine/TemporaryFile.h"
#include "Platform/Dispatch/DispatchQueue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

using namespace MediaEngine;

namespace {

// Passthrough goes to remux(); the other two go to transcode(), where AudioOnly leaves the picture
// stream out.
enum class PresetKind { Passthrough, Video, AudioOnly };

// The box is a limit the shown picture is scaled down to fit, never a size it is enlarged to. A
// boxWidth of 0 turns scaling off whatever the height says, and crf (lower is better quality)
// matters to the Video kind alone.
struct Preset {
    const char* name;
    PresetKind kind;
    int boxWidth; // 0: the source's size
    int boxHeight;
    int crf;
    std::vector<std::string> fileTypes;
};

// Built once, at the first call, and constant afterwards, so pointers into it stay valid and
// threads can read it without a lock. The order here is the order in which preset names are listed
// to callers.
const std::vector<Preset>& presets()
{
    static const std::vector<Preset> table = [] {
        const std::vector<std::string> movies = {AVFileTypeQuickTimeMovie, AVFileTypeMPEG4, AVFileTypeAppleM4V};
        const std::vector<std::string> m4v = {AVFileTypeAppleM4V, AVFileTypeMPEG4};
        return std::vector<Preset>{
            {AVAssetExportPresetPassthrough, PresetKind::Passthrough, 0, 0, 0, movies},
            {AVAssetExportPresetLowQuality, PresetKind::Video, 224, 168, 30, movies},
            {AVAssetExportPresetMediumQuality, PresetKind::Video, 480, 360, 25, movies},
            {AVAssetExportPresetHighestQuality, PresetKind::Video, 0, 0, 18, movies},
            {"AVAssetExportPresetLowQuality_16x9", PresetKind::Video, 256, 144, 30, movies},
            {"AVAssetExportPresetMediumQuality_16x9", PresetKind::Video, 640, 360, 25, movies},
            {AVAssetExportPreset640x480, PresetKind::Video, 640, 480, 21, movies},
            {AVAssetExportPreset960x540, PresetKind::Video, 960, 540, 21, movies},
            {AVAssetExportPreset1280x720, PresetKind::Video, 1280, 720, 21, movies},
            {AVAssetExportPreset1920x1080, PresetKind::Video, 1920, 1080, 21, movies},
            {AVAssetExportPreset3840x2160, PresetKind::Video, 3840, 2160, 21, movies},
            {AVAssetExportPresetAppleM4A, PresetKind::AudioOnly, 0, 0, 0, {AVFileTypeAppleM4A}},
            {AVAssetExportPresetAppleM4V480pSD, PresetKind::Video, 640, 480, 23, m4v},
            {AVAssetExportPresetAppleM4V720pHD, PresetKind::Video, 1280, 720, 22, m4v},
            {AVAssetExportPresetAppleM4V1080pHD, PresetKind::Video, 1920, 1080, 21, m4v},
            {AVAssetExportPresetAppleM4VWiFi, PresetKind::Video, 1280, 720, 25, m4v},
            {AVAssetExportPresetAppleM4ViPod, PresetKind::Video, 640, 480, 25, m4v},
            {AVAssetExportPresetAppleM4VCellular, PresetKind::Video, 480, 360, 30, m4v},
            {AVAssetExportPresetAppleM4VAppleTV, PresetKind::Video, 1280, 720, 21, m4v},
            // Pictures at their own size, kept in a QuickTime movie.
            {AVAssetExportPresetAppleProRes422LPCM, PresetKind::Video, 0, 0, 16, {AVFileTypeQuickTimeMovie}},
        };
    }();
    return table;
}

// Compares the whole name exactly and gives nullptr for an unknown one. The result belongs to the
// table and must not be freed.
const Preset* findPreset(const std::string& name)
{
    for (const Preset& p : presets())
        if (name == p.name)
            return &p;
    return nullptr;
}

// Gives FFmpeg's short muxer name. M4V and M4A share one muxer, and an unlisted type gives an
// empty name; run() has already refused types outside the preset's list when this is used.
std::string muxerFor(const std::string& fileType)
{
    if (fileType == AVFileTypeQuickTimeMovie)
        return "mov";
    if (fileType == AVFileTypeMPEG4)
        return "mp4";
    if (fileType == AVFileTypeAppleM4V || fileType == AVFileTypeAppleM4A)
        return "ipod";
    if (fileType == AVFileType3GPP)
        return "3gp";
    return "";
}

// The stretch of the container's clock to export, in microseconds; the end is INT64_MAX when open.
struct Span {
    // The same stretch is kept twice: microseconds serve seeking and progress, while the CMTime
    // values are converted straight to each stream's own ticks, without rounding to microseconds
    // first.
    std::int64_t startMicroseconds = 0;
    std::int64_t endMicroseconds = std::numeric_limits<std::int64_t>::max();
    CMTime start;
    CMTime end = kCMTimePositiveInfinity;
};

// A caller's range counts from the start of the movie, but packet times count on the container's
// clock, which may begin at another origin. With an origin of 1.4 s, a range starting at 2 s and
// lasting 3 s becomes 3400000 to 6400000. A start that is not numeric counts as zero, and such a
// duration leaves the end open.
Span spanOf(const CMTimeRange& range, const CMTime& origin)
{
    Span span;
    span.start = CMTimeAdd(CMTIME_IS_NUMERIC(range.start) ? range.start : kCMTimeZero, origin);
    span.startMicroseconds = ticksFromTime(span.start, 1, AV_TIME_BASE);
    if (CMTIME_IS_NUMERIC(range.duration)) {
        span.end = CMTimeAdd(span.start, range.duration);
        span.endMicroseconds = ticksFromTime(span.end, 1, AV_TIME_BASE);
    }
    return span;
}

// Gives the end in the stream's time base: 6.4 s is 576000 in a stream of 1/90000 s. An open end
// gives the largest integer, so that no real packet time reaches it.
std::int64_t endTicks(const Span& span, const AVStream* stream)
{
    if (!CMTIME_IS_NUMERIC(span.end))
        return std::numeric_limits<std::int64_t>::max();
    return ticksFromTime(span.end, stream->time_base.num, stream->time_base.den);
}

// Carries over the turn players must apply to the picture; without it a phone's portrait movie
// would lie on its side in the copy. A source without a matrix simply gets none.
void copyDisplayMatrix(const AVStream* from, AVStream* to)
{
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(from, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // A display matrix is nine 32-bit numbers, 36 bytes; anything shorter is not copied.
    if (matrix && size >= 36)
        if (uint8_t* copy = av_stream_new_side_data(to, AV_PKT_DATA_DISPLAYMATRIX, size))
            std::memcpy(copy, matrix, size);
}

// Compares the files themselves, not the spelling of their paths, so a link to the movie counts as
// the movie. Both must exist to be compared, and any file system error gives false.
bool sameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec) && std::filesystem::equivalent(a, b, ec);
}

} // namespace

// Nothing is checked here: exportSessionWithAsset() has done it, and run() uses both the asset and
// the preset without testing for null.
AVAssetExportSession::AVAssetExportSession(AVAssetRef asset, std::string preset)
    : m_asset(std::move(asset)), m_preset(std::move(preset))
{
}

AVAssetExportSession::~AVAssetExportSession() = default;

// Gives nullptr for a null asset, an unknown preset, or a sound preset on a readable movie without
// sound. A file that cannot be read still gets a session, and its export then fails with the
// asset's load error.
std::shared_ptr<AVAssetExportSession> AVAssetExportSession::exportSessionWithAsset(const AVAssetRef& asset,
                                                                                   const std::string& presetName)
{
    const Preset* preset = findPreset(presetName);
    if (!asset || !preset)
        return nullptr;
    // The preset kind is tested first, so the other kinds do not make this call wait for the file
    // to be read.
    if (preset->kind == PresetKind::AudioOnly && asset->isReadable() && asset->probe().audioStream < 0)
        return nullptr;
    return std::shared_ptr<AVAssetExportSession>(new AVAssetExportSession(asset, presetName));
}

std::vector<std::string> AVAssetExportSession::allExportPresets()
{
    std::vector<std::string> names;
    for (const Preset& p : presets())
        names.emplace_back(p.name);
    return names;
}

// A null or unplayable asset gives an empty list.
std::vector<std::string> AVAssetExportSession::exportPresetsCompatibleWithAsset(const AVAssetRef& asset)
{
    std::vector<std::string> names;
    if (!asset || !asset->isPlayable())
        return names;
    const bool hasVideo = asset->probe().videoStream >= 0;
    const bool hasAudio = asset->probe().audioStream >= 0;
    // Passthrough suits whatever is playable, while the others need their kind of stream: a file
    // with sound alone gets the passthrough and M4A presets.
    for (const Preset& p : presets())
        if (p.kind == PresetKind::Passthrough || (p.kind == PresetKind::AudioOnly ? hasAudio : hasVideo))
            names.emplace_back(p.name);
    return names;
}

std::vector<std::string> AVAssetExportSession::supportedFileTypes() const
{
    const Preset* preset = findPreset(m_preset);
    return preset ? preset->fileTypes : std::vector<std::string>{};
}

// The block holds the session, so the caller may drop its own reference before the handler runs on
// the global queue.
void AVAssetExportSession::determineCompatibleFileTypesWithCompletionHandler(
    std::function<void(std::vector<std::string>)> handler)
{
    dispatch_async(dispatch_get_global_queue(QOS_CLASS_DEFAULT, 0),
                   [self = shared_from_this(), handler = std::move(handler)] {
                       if (handler)
                           handler(self->supportedFileTypes());
                   });
}

// Like the other getters here, returns a copy made under the lock, since another thread may be
// replacing the member.
NSURL AVAssetExportSession::outputURL() const
{
    std::lock_guard lock(m_mutex);
    return m_outputURL;
}

// Only stores the location. run() checks it and takes its own copy once, so a later change does
// not move an export already running.
void AVAssetExportSession::setOutputURL(const NSURL& url)
{
    std::lock_guard lock(m_mutex);
    m_outputURL = url;
}

std::string AVAssetExportSession::outputFileType() const
{
    std::lock_guard lock(m_mutex);
    return m_fileType;
}

// Checked against the preset in run(), then read again when the muxer is chosen, so it must stay
// the same while an export runs.
void AVAssetExportSession::setOutputFileType(const std::string& fileType)
{
    std::lock_guard lock(m_mutex);
    m_fileType = fileType;
}

CMTimeRange AVAssetExportSession::timeRange() const
{
    std::lock_guard lock(m_mutex);
    return m_timeRange;
}

// The range counts from the start of the movie, not on the container's clock. It is read only once
// the output has been set up, so set it before starting the export and leave it alone.
void AVAssetExportSession::setTimeRange(const CMTimeRange& range)
{
    std::lock_guard lock(m_mutex);
    m_timeRange = range;
}

bool AVAssetExportSession::shouldOptimizeForNetworkUse() const
{
    std::lock_guard lock(m_mutex);
    return m_optimizeForNetworkUse;
}

void AVAssetExportSession::setShouldOptimizeForNetworkUse(bool optimize)
{
    std::lock_guard lock(m_mutex);
    m_optimizeForNetworkUse = optimize;
}

// Goes from Unknown to Waiting to Exporting, then ends as Completed, Failed or Cancelled and stays
// there.
AVAssetExportSessionStatus AVAssetExportSession::status() const
{
    std::lock_guard lock(m_mutex);
    return m_status;
}

// Empty after a completed or cancelled export. It is set under the same lock as the final status,
// so whoever has seen Failed finds the error here.
std::optional<NSError> AVAssetExportSession::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

// Raises a flag and returns without waiting. The packet loops look at it before handling each
// packet, and run() looks once more before committing. The flag is never lowered, so a cancel made
// before the start also counts.
void AVAssetExportSession::cancelExport()
{
    m_cancelled.store(true);
}

// Each call leads to its handler being called on the global queue, if there is one. A second call
// starts nothing, and its handler may run while the first export is still going, so handlers
// should look at status().
void AVAssetExportSession::exportAsynchronouslyWithCompletionHandler(std::function<void()> handler)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_status != AVAssetExportSessionStatusUnknown) {
            // One export per session.
            if (handler)
                dispatch_async(dispatch_get_global_queue(QOS_CLASS_DEFAULT, 0), handler);
            return;
        }
        // Set under the same lock as the test above, so that two threads calling at once cannot
        // both start an export.
        m_status = AVAssetExportSessionStatusWaiting;
    }
    // A long block on the global queue: the pool starts other threads for other work meanwhile.
    dispatch_async(dispatch_get_global_queue(QOS_CLASS_DEFAULT, 0),
                   [self = shared_from_this(), handler = std::move(handler)] {
                       // The captured pointer keeps the session alive until the handler returns,
                       // and the final status is in place before the handler is called.
                       self->run();
                       if (handler)
                           handler();
                   });
}

// Runs the whole export on one thread. Every way out goes through finish(), so the status cannot
// stay at Exporting after a return.
void AVAssetExportSession::run()
{
    NSURL url;
    std::string fileType;
    {
        std::lock_guard lock(m_mutex);
        m_status = AVAssetExportSessionStatusExporting;
        url = m_outputURL;
        fileType = m_fileType;
    }
    // Status and error change together under the lock. Progress reaches 1 only here, on success;
    // the loops stop at 0.99.
    const auto finish = [this](AVAssetExportSessionStatus status, std::optional<NSError> error) {
        std::lock_guard lock(m_mutex);
        m_status = status;
        m_error = std::move(error);
        if (status == AVAssetExportSessionStatusCompleted)
            m_progress.store(1.0f);
    };
    // Not null: a session is created only for a name found in the table.
    const Preset* preset = findPreset(m_preset);
    const auto& types = preset->fileTypes;
    if (!url.isFileURL() || url.path().empty())
        return finish(AVAssetExportSessionStatusFailed,
                      AVErrorMake(AVErrorExportFailed, "The export has no file location."));
    if (std::find(types.begin(), types.end(), fileType) == types.end())
        return finish(AVAssetExportSessionStatusFailed,
                      AVErrorMake(AVErrorExportFailed, "The preset cannot write files of type " + fileType + "."));
    if (!m_asset->isPlayable())
        return finish(AVAssetExportSessionStatusFailed,
                      m_asset->loadError().value_or(AVErrorMake(AVErrorExportFailed, "The movie cannot be read.")));
    std::error_code ec;
    // Must come before the test for an existing file: the source exists too, and that test would
    // hide the real reason.
    if (sameFile(url.path(), m_asset->filePath()))
        return finish(AVAssetExportSessionStatusFailed,
                      AVErrorMake(AVErrorExportFailed, "A movie cannot be exported over its own file."));
    // An existing file is refused, not replaced; the caller has to remove it first.
    if (std::filesystem::exists(url.path(), ec))
        return finish(AVAssetExportSessionStatusFailed,
                      AVErrorMake(AVErrorFileAlreadyExists, "A file already stands at \"" + url.path() + "\"."));
    // The movie is written under this file's own path, and a failed or cancelled export returns
    // before commit() can succeed in giving it the requested one.
    TemporaryFile file;
    NSError error;
    if (!file.create(url.path(), &error))
        return finish(AVAssetExportSessionStatusFailed, error);
    const bool written =
        preset->kind == PresetKind::Passthrough ? remux(file.path(), &error) : transcode(file.path(), &error);
    // Tested before the result, because a cancelled remux() or transcode() returns false without
    // setting an error and would otherwise be reported as a failure with nothing to explain it.
    if (m_cancelled.load())
        return finish(AVAssetExportSessionStatusCancelled, std::nullopt);
    // commit() is tried only after a complete write, and its own failure is reported the same way.
    if (!written || !file.commit(&error))
        return finish(AVAssetExportSessionStatusFailed, error);
    finish(AVAssetExportSessionStatusCompleted, std::nullopt);
}

// Copies packets without decoding them, so nothing is lost in quality, but pictures can begin only
// at a keyframe. Returns false with the error set on failure, and with the error untouched when
// cancelled.
bool AVAssetExportSession::remux(const std::string& path, NSError* error)
{
    // A nonzero FFmpeg code adds the library's own explanation to the message.
    const auto fail = [error](const std::string& why, int code = 0) {
        if (error)
            *error = AVErrorMake(AVErrorExportFailed, code ? why + ": " + errorText(code) + "." : why + ".");
        return false;
    };
    InputFormatPtr input(openInputFile(m_asset->filePath(), error));
    if (!input)
        return false;
    // Reads some packets ahead to fill in stream details that the header of some containers lacks;
    // the output tracks are set up from them.
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return fail("The movie cannot be read");
    const std::string muxer = muxerFor(outputFileType());
    AVFormatContext* rawOutput = nullptr;
    if (avformat_alloc_output_context2(&rawOutput, nullptr, muxer.c_str(), path.c_str()) < 0 || !rawOutput)
        return fail("The movie format cannot be written");
    OutputFormatPtr output(rawOutput);

    // Gives the output track of each input stream, or -1 for one left out. Streams of video, data
    // and sound give 0, -1, 1, matching the numbers FFmpeg gives new streams in order of creation.
    std::vector<int> map(input->nb_streams, -1);
    int mapped = 0;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* in = input->streams[i];
        const AVMediaType type = in->codecpar->codec_type;
        // A cover picture is stored as a video stream, but must not become a track of the copy.
        if (in->disposition & AV_DISPOSITION_ATTACHED_PIC)
            continue;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_SUBTITLE)
            continue;
        if (avformat_query_codec(output->oformat, in->codecpar->codec_id, FF_COMPLIANCE_NORMAL) != 1)
            continue; // a stream this container cannot hold is left out
        AVStream* out = avformat_new_stream(output.get(), nullptr);
        if (!out || avcodec_parameters_copy(out->codecpar, in->codecpar) < 0)
            return fail("The movie's tracks cannot be copied");
        // The tag belongs to the source container and may be refused by the new one; zero lets the
        // muxer choose its own.
        out->codecpar->codec_tag = 0;
        // Only a proposal: writing the header may change it, which is why packets are rescaled to
        // out->time_base later.
        out->time_base = in->time_base;
        av_dict_copy(&out->metadata, in->metadata, 0);
        copyDisplayMatrix(in, out);
        map[i] = mapped++;
    }
    if (mapped == 0)
        return fail("The movie has no track this file type can hold");
    av_dict_copy(&output->metadata, input->metadata, 0);
    const int opened = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (opened < 0)
        return fail("The file cannot be created", opened);
    const int header = avformat_write_header(output.get(), nullptr);
    if (header < 0)
        return fail("The file cannot be started", header);

    const Span span = spanOf(timeRange(), m_asset->probe().origin);
    const std::int64_t inputStart = input->start_time != AV_NOPTS_VALUE ? input->start_time : 0;
    // Stream -1 makes the seek position count in microseconds. Seeking backward lands at or before
    // the start, so that the keyframe needed by the first picture in the range is read too.
    if (span.startMicroseconds > inputStart)
        av_seek_frame(input.get(), -1, span.startMicroseconds, AVSEEK_FLAG_BACKWARD);
    // Serves progress only, with a floor of 1 for an open range so that an empty duration cannot
    // divide by zero. An open range is measured against the whole movie: starting at 4 s of 10 s,
    // it climbs to about 0.6 before completion sets it to 1.
    const double spanLength = span.endMicroseconds == std::numeric_limits<std::int64_t>::max()
        ? std::max(1.0, CMTimeGetSeconds(m_asset->duration()) * AV_TIME_BASE)
        : static_cast<double>(span.endMicroseconds - span.startMicroseconds);

    // Both are indexed by input stream, not by output track.
    std::vector<bool> seenKeyframe(input->nb_streams, false), ended(input->nb_streams, false);
    PacketPtr packet = makePacket();
    for (;;) {
        if (m_cancelled.load())
            return false;
        const int read = av_read_frame(input.get(), packet.get());
        if (read < 0)
            break;
        const int s = packet->stream_index;
        if (s < 0 || static_cast<unsigned>(s) >= input->nb_streams || map[static_cast<std::size_t>(s)] < 0
            || ended[static_cast<std::size_t>(s)]) {
            // The packet is reused, so its data has to be released before the next read.
            av_packet_unref(packet.get());
            continue;
        }
        const AVStream* in = input->streams[s];
        AVStream* out = output->streams[map[static_cast<std::size_t>(s)]];
        const std::int64_t start = ticksFromTime(span.start, in->time_base.num, in->time_base.den);
        const std::int64_t end = endTicks(span, in);
        // A missing time is taken from the other one; a packet with neither cannot be placed and
        // is dropped.
        const std::int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        const std::int64_t dts = packet->dts != AV_NOPTS_VALUE ? packet->dts : pts;
        bool keep = pts != AV_NOPTS_VALUE;
        // Pictures before the first keyframe depend on ones that were not read, so they are
        // dropped until one arrives.
        if (keep && in->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !seenKeyframe[static_cast<std::size_t>(s)]) {
            keep = (packet->flags & AV_PKT_FLAG_KEY) != 0;
            seenKeyframe[static_cast<std::size_t>(s)] = keep;
        }
        // Packets come in decoding order, so one shown after the end does not finish the stream.
        // With an end of 100, a packet with pts 110 and dts 90 is dropped, yet the next may have
        // pts 95 and dts 92 and is kept. Once dts reaches the end, no earlier picture can follow.
        if (keep && pts >= end) {
            keep = false;
            if (dts >= end)
                ended[static_cast<std::size_t>(s)] = true;
        }
        // Sound and subtitles that are over by the start are dropped, as no later packet is taken
        // to need them. With a start of 1000, a packet at 980 lasting 20 goes, while one lasting
        // 21 stays and gets time -20. Pictures are kept, since later ones build on them.
        if (keep && in->codecpar->codec_type != AVMEDIA_TYPE_VIDEO
            && pts + std::max<std::int64_t>(0, packet->duration) <= start)
            keep = false;
        if (keep) {
            const double done =
                (av_rescale_q(pts, in->time_base, AVRational{1, AV_TIME_BASE}) - span.startMicroseconds) / spanLength;
            // Packets before the start would give a negative share, and 1 is left for finish() to
            // set.
            m_progress.store(static_cast<float>(std::clamp(done, 0.0, 0.99)));
            // Times count from the start of the range; what precedes it (back to the keyframe)
            // gets negative times, which the container's edit list hides.
            packet->pts = pts - start;
            packet->dts = dts - start;
            packet->stream_index = out->index;
            // Comes after the shift because start is in input ticks. It converts the duration as
            // well as both times.
            av_packet_rescale_ts(packet.get(), in->time_base, out->time_base);
            // The byte position was that of the source file and means nothing in the new one.
            packet->pos = -1;
            // Takes over the packet's data and leaves the packet blank, then queues it until the
            // tracks can be written in time order.
            const int written = av_interleaved_write_frame(output.get(), packet.get());
            if (written < 0)
                return fail("The file cannot be written", written);
        }
        av_packet_unref(packet.get());
        if (std::all_of(map.begin(), map.end(),
                        [&, i = 0](int m) mutable { return m < 0 || ended[static_cast<std::size_t>(i++)]; }))
            break;
    }
    // Writes out the packets still queued and the index of the movie, without which players cannot
    // open the file.
    const int trailer = av_write_trailer(output.get());
    if (trailer < 0)
        return fail("The file cannot be completed", trailer);
    // Closing flushes the last buffered bytes, so an error such as a full disk may show only here.
    const int closed = avio_closep(&output->pb);
    if (closed < 0)
        return fail("The file cannot be completed", closed);
    return true;
}

// Decodes the chosen streams and hands pictures and sound to one MovieEncoder, with times counted
// from the start of the range. As with remux(), a cancel returns false without an error.
bool AVAssetExportSession::transcode(const std::string& path, NSError* error)
{
    const auto fail = [error](const std::string& why) {
        if (error)
            *error = AVErrorMake(AVErrorExportFailed, why + ".");
        return false;
    };
    const Preset* preset = findPreset(m_preset);
    const ProbeResult& probe = m_asset->probe();
    InputFormatPtr input(openInputFile(m_asset->filePath(), error));
    if (!input)
        return false;
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return fail("The movie cannot be read");
    // The probe's stream numbers are used on this second opening of the same file. -1 means no
    // such stream, and no packet carries that number.
    const int videoIndex = preset->kind == PresetKind::AudioOnly ? -1 : probe.videoStream;
    const int audioIndex = probe.audioStream;
    if (videoIndex < 0 && audioIndex < 0)
        return fail("The movie has nothing this preset can export");

    // Gives null for a missing stream, an unknown codec or a decoder that will not open; the
    // caller decides whether that matters.
    const auto openDecoder = [&](int index) -> CodecContextPtr {
        if (index < 0)
            return nullptr;
        const AVStream* stream = input->streams[index];
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        CodecContextPtr context(codec ? avcodec_alloc_context3(codec) : nullptr);
        if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0)
            return nullptr;
        // Tells the decoder the unit of the packet times, which it needs to work out frame times
        // and trimmed sound.
        context->pkt_timebase = stream->time_base;
        // Zero lets FFmpeg choose the number of threads. Threaded decoders hand pictures out late,
        // one reason for the drain at the end.
        context->thread_count = 0;
        if (avcodec_open2(context.get(), codec, nullptr) < 0)
            return nullptr;
        return context;
    };
    CodecContextPtr videoDecoder = openDecoder(videoIndex);
    CodecContextPtr audioDecoder = openDecoder(audioIndex);
    // When there are pictures to export, a missing picture decoder ends the export, while a
    // missing sound decoder only leaves the sound out.
    if (videoIndex >= 0 && !videoDecoder)
        return fail("The movie's pictures cannot be decoded");

    std::unique_ptr<MovieEncoder> encoder = MovieEncoder::create(path, muxerFor(outputFileType()), error);
    if (!encoder)
        return false;
    MovieEncoder::VideoSettings video;
    if (videoDecoder) {
        // Square pixels at the picture's shown shape: an anamorphic movie comes out as players
        // show it.
        const StreamFacts& facts = probe.streams[static_cast<std::size_t>(videoIndex)];
        // The width includes the pixel aspect and the height is the stored one: 720 × 576 at 64:45
        // counts as 1024 × 576. In a 640 × 480 box the scale is min(1, 0.625, 0.833) = 0.625,
        // which gives 640 × 360.
        const double shownWidth = facts.displayWidth;
        const double shownHeight = facts.height;
        double scale = 1;
        if (preset->boxWidth > 0)
            scale = std::min({1.0, preset->boxWidth / shownWidth, preset->boxHeight / shownHeight});
        // Rounded to even numbers, as halved colour planes need, and at least 2: a width of 1021
        // at scale 1 becomes 2 × 511 = 1022.
        video.width = std::max(2, 2 * static_cast<int>(std::lround(shownWidth * scale / 2)));
        video.height = std::max(2, 2 * static_cast<int>(std::lround(shownHeight * scale / 2)));
        video.crf = preset->crf;
        if (!encoder->addVideo(video, error))
            return false;
    }
    if (audioDecoder) {
        MovieEncoder::AudioSettings audio;
        // Only 48000 is kept; other rates, such as 96000, become 44100. Channels are held to one
        // or two, so 5.1 sound is written as stereo.
        audio.sampleRate = audioDecoder->sample_rate == 48000 ? 48000 : 44100;
        audio.channels = std::min(2, std::max(1, audioDecoder->ch_layout.nb_channels));
        if (!encoder->addAudio(audio, error))
            return false;
    }
    // Both tracks have to be added before this, and pictures and sound can be appended only after
    // it.
    if (!encoder->start(error))
        return false;

    const Span span = spanOf(timeRange(), probe.origin);
    const std::int64_t inputStart = input->start_time != AV_NOPTS_VALUE ? input->start_time : 0;
    // Decoding has to begin at a keyframe before the start; the frame handlers below drop or hold
    // back what comes out too early.
    if (span.startMicroseconds > inputStart)
        av_seek_frame(input.get(), -1, span.startMicroseconds, AVSEEK_FLAG_BACKWARD);
    // Used for progress only; the floor keeps a movie of unknown or zero length from dividing by
    // zero.
    const double spanSeconds = CMTIME_IS_NUMERIC(span.end) ? CMTimeGetSeconds(CMTimeSubtract(span.end, span.start))
                                                           : std::max(0.001, CMTimeGetSeconds(m_asset->duration()));

    // The SDR movie written shows HDR and wide-gamut pictures as the image generator and the
    // player do: tone-mapped to BT.709. The others keep their own matrix through the encoder.
    FrameConverter converter;
    // Wide-colour pictures arrive at the encoder already at the output size as 32-bit RGB; the
    // others are passed on as decoded, at their source size.
    const auto appendPicture = [&](const AVFrame* f, std::int64_t pts) {
        if (!describeWideColour(f))
            return encoder->appendVideo(f, pts, error);
        // Held in a local until appendPixels() returns, because the pixel pointer belongs to it.
        const CGImageRef picture = converter.convert(f, video.width, video.height, {});
        if (!picture) {
            if (error)
                *error = AVErrorMake(AVErrorExportFailed, "A picture of the movie cannot be converted.");
            return false;
        }
        return encoder->appendPixels(reinterpret_cast<const std::uint8_t*>(picture->pixels()),
                                     static_cast<int>(picture->bytesPerRow()), static_cast<int>(picture->width()),
                                     static_cast<int>(picture->height()), AV_PIX_FMT_RGB32, pts, error);
    };

    FramePtr frame = makeFrame();
    FramePtr held = makeFrame(); // the last picture before the start: shown at the start
    bool holding = false;
    bool videoStarted = false;
    // Returns true for a skipped frame as well; false means the encoder or the conversion failed
    // and the export must stop.
    const auto handleVideoFrame = [&](AVFrame* f) -> bool {
        const AVStream* stream = input->streams[videoIndex];
        // FFmpeg's best guess covers frames whose own time is missing; a frame without either is
        // skipped.
        const std::int64_t t = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        if (t == AV_NOPTS_VALUE)
            return true;
        const std::int64_t start = ticksFromTime(span.start, stream->time_base.num, stream->time_base.den);
        if (t >= endTicks(span, stream))
            return true;
        // Each earlier picture replaces the last, so only the one nearest the start remains. The
        // old reference goes first because av_frame_ref needs an empty target.
        if (t < start) {
            av_frame_unref(held.get());
            av_frame_ref(held.get(), f);
            holding = true;
            return true;
        }
        // Fills the gap when no picture falls exactly on the start. With pictures at 0.9 s and 1.1
        // s and a start of 1 s, the first is written at 0 and the second at 0.1 s; a picture
        // exactly at the start makes the held one needless.
        if (!videoStarted && holding && t > start) {
            if (!appendPicture(held.get(), 0))
                return false;
        }
        videoStarted = true;
        const std::int64_t pts =
            av_rescale_q(t - start, stream->time_base, AVRational{1, MovieEncoder::kVideoTimeScale});
        m_progress.store(static_cast<float>(std::clamp(
            CMTimeGetSeconds(timeFromTicks(t - start, stream->time_base.num, stream->time_base.den)) / spanSeconds, 0.0,
            0.99)));
        return appendPicture(f, pts);
    };
    const auto handleAudioFrame = [&](AVFrame* f) -> bool {
        const AVStream* stream = input->streams[audioIndex];
        const std::int64_t t = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        if (t == AV_NOPTS_VALUE)
            return true;
        const std::int64_t start = ticksFromTime(span.start, stream->time_base.num, stream->time_base.den);
        if (t >= endTicks(span, stream))
            return true;
        // The length comes from the sample count: 1024 samples at 48000 Hz are 1920 ticks of
        // 1/90000 s. Only a frame that is over by the start is dropped.
        const std::int64_t frameEnd = t + av_rescale_q(f->nb_samples, AVRational{1, f->sample_rate}, stream->time_base);
        if (frameEnd <= start)
            return true;
        // The position counts in samples of the source's rate, not the encoder's. A frame that
        // straddles the start would come out negative and is placed at 0.
        const std::int64_t startSample = av_rescale_q(t - start, stream->time_base, AVRational{1, f->sample_rate});
        return encoder->appendAudio(f, std::max<std::int64_t>(0, startSample), error);
    };
    // Empties the decoder after each packet, since one packet may yield no frame or several and a
    // full decoder takes no more input. Needing more input, reaching the end and a decoding error
    // all give true; false comes only from the handlers.
    const auto receive = [&](AVCodecContext* decoder, bool isVideo) -> bool {
        for (;;) {
            const int received = avcodec_receive_frame(decoder, frame.get());
            if (received < 0)
                return true;
            if (isVideo)
                clearUnknownColour(frame.get()); // labels outside FFmpeg's enumerations: unspecified
            const bool ok = isVideo ? handleVideoFrame(frame.get()) : handleAudioFrame(frame.get());
            // Both decoders share this one frame, so it is released before the next is received.
            av_frame_unref(frame.get());
            if (!ok)
                return false;
        }
    };

    PacketPtr packet = makePacket();
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (m_cancelled.load())
            return false;
        // Packets of other streams, and those of sound that could not be opened, find no decoder
        // and are dropped.
        AVCodecContext* decoder = packet->stream_index == videoIndex ? videoDecoder.get()
            : packet->stream_index == audioIndex                     ? audioDecoder.get()
                                                                     : nullptr;
        if (decoder) {
            avcodec_send_packet(decoder, packet.get()); // damaged packets are skipped
            if (!receive(decoder, decoder == videoDecoder.get())) {
                av_packet_unref(packet.get());
                return false;
            }
        }
        av_packet_unref(packet.get());
    }
    // A null packet tells each decoder that the input is over, and it then gives up the frames it
    // was holding back. Without this the last pictures and sounds would be missing.
    for (AVCodecContext* decoder : {videoDecoder.get(), audioDecoder.get()}) {
        if (!decoder)
            continue;
        avcodec_send_packet(decoder, nullptr);
        if (!receive(decoder, decoder == videoDecoder.get()))
            return false;
    }
    // The range may begin after the last picture: with pictures at 0 s and 5 s and a range from 6
    // s to 8 s, the one from 5 s is written at 0, so that the picture track is not empty.
    if (videoDecoder && !videoStarted && holding && !appendPicture(held.get(), 0))
        return false;
    // Must come last, after both decoders are drained; run() commits the file only if this
    // succeeds.
    return encoder->finish(error);
}
