#include "Platform/CoreMedia/CMFormatDescription.h"

#include "Platform/AVFoundation/Engine/FFmpegPtr.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <vector>

namespace {

// --- The clean aperture box of an MP4 or QuickTime file -------------------------------------
// FFmpeg's demuxer reads past it, so the boxes on the way to it are walked here: moov, the first
// trak whose handler is a picture's, mdia, minf, stbl, stsd, its first sample entry, clap.
// Each box is visited at most once per level on the way down, and a damaged or hostile file (a
// header full of empty boxes) costs no more than a fixed number of box headers in all.

struct Box {
    std::uint32_t type = 0;
    std::uint64_t contentStart = 0;
    std::uint64_t end = 0;
};

constexpr std::uint32_t fourCC(const char (&text)[5])
{
    return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16
        | std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint32_t(std::uint8_t(text[3]));
}

class BoxReader {
public:
    explicit BoxReader(const std::string& path) : m_file(path, std::ios::binary)
    {
        m_file.seekg(0, std::ios::end);
        m_size = m_file ? std::uint64_t(m_file.tellg()) : 0;
    }

    std::uint64_t size() const { return m_size; }
    std::size_t boxesRead() const { return m_boxesRead; }

    // Big-endian numbers at the offset; nullopt past the end or on a read error. The file is
    // read in windows: boxes side by side cost one read between them.
    std::optional<std::uint64_t> number(std::uint64_t offset, int bytes)
    {
        if (offset + std::uint64_t(bytes) > m_size)
            return std::nullopt;
        if (offset < m_windowStart || offset + std::uint64_t(bytes) > m_windowStart + m_window.size()) {
            const std::uint64_t length = std::min<std::uint64_t>(kWindowSize, m_size - offset);
            m_window.resize(std::size_t(length));
            m_file.clear();
            m_file.seekg(std::streamoff(offset));
            if (!m_file.read(reinterpret_cast<char*>(m_window.data()), std::streamsize(length))) {
                m_window.clear();
                return std::nullopt;
            }
            m_windowStart = offset;
        }
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | m_window[std::size_t(offset - m_windowStart) + std::size_t(i)];
        return value;
    }

    // The box at `offset` among boxes that end at `end`; nullopt at the end, for a damaged size
    // (after which nothing further can be trusted) and once the walk has read its share.
    std::optional<Box> boxAt(std::uint64_t offset, std::uint64_t end)
    {
        if (offset + 8 > end || m_boxesRead >= kMaximumBoxesRead)
            return std::nullopt;
        ++m_boxesRead;
        const auto size32 = number(offset, 4), boxType = number(offset + 4, 4);
        if (!size32 || !boxType)
            return std::nullopt;
        std::uint64_t size = *size32, header = 8;
        if (size == 1) {
            const auto large = number(offset + 8, 8);
            if (!large)
                return std::nullopt;
            size = *large;
            header = 16;
        } else if (size == 0) {
            size = end - offset;
        }
        if (size < header || size > end - offset)
            return std::nullopt;
        return Box{std::uint32_t(*boxType), offset + header, offset + size};
    }

    // The first child of each type asked for, in one pass over the children from `start` to
    // `end`; the pass stops once all are found.
    template <std::size_t N>
    std::array<std::optional<Box>, N> children(std::uint64_t start, std::uint64_t end,
                                               const std::array<std::uint32_t, N>& types)
    {
        std::array<std::optional<Box>, N> found;
        std::size_t missing = N;
        for (auto box = boxAt(start, end); box; box = boxAt(box->end, end)) {
            for (std::size_t i = 0; i < N; ++i) {
                if (box->type == types[i] && !found[i]) {
                    found[i] = box;
                    --missing;
                }
            }
            if (missing == 0)
                break;
        }
        return found;
    }

    std::optional<Box> find(std::uint64_t start, std::uint64_t end, std::uint32_t type)
    {
        return children(start, end, std::array{type})[0];
    }

    std::optional<Box> path(const Box& from, std::initializer_list<std::uint32_t> types)
    {
        std::optional<Box> box = from;
        for (const std::uint32_t type : types) {
            box = find(box->contentStart, box->end, type);
            if (!box)
                return std::nullopt;
        }
        return box;
    }

private:
    // Box headers read in all: far more than any real movie's header holds before its picture
    // track's sample description, and few enough to be read in a moment.
    static constexpr std::size_t kMaximumBoxesRead = 200000;
    static constexpr std::uint64_t kWindowSize = 1 << 16;

    std::ifstream m_file;
    std::uint64_t m_size = 0;
    std::vector<unsigned char> m_window;
    std::uint64_t m_windowStart = 0;
    std::size_t m_boxesRead = 0;
};

// The clean aperture of the picture track, from its first sample entry.
std::optional<CMCleanAperture> cleanApertureOfTrack(BoxReader& reader, const Box& minf)
{
    const auto stsd = reader.path(minf, {fourCC("stbl"), fourCC("stsd")});
    // Version, flags and entry count, then the first sample entry: its own header, then the
    // 78 bytes of a picture's sample description before its child boxes.
    if (!stsd || stsd->contentStart + 16 > stsd->end)
        return std::nullopt;
    const auto entrySize = reader.number(stsd->contentStart + 8, 4);
    if (!entrySize || *entrySize < 8 + 78 || *entrySize > stsd->end - (stsd->contentStart + 8))
        return std::nullopt;
    const std::uint64_t entryStart = stsd->contentStart + 8;
    const auto clap = reader.find(entryStart + 8 + 78, entryStart + *entrySize, fourCC("clap"));
    if (!clap || clap->end - clap->contentStart < 32)
        return std::nullopt;
    std::array<double, 8> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto value = reader.number(clap->contentStart + 4 * i, 4);
        if (!value)
            return std::nullopt;
        // Numerators are signed (the offsets may be negative); denominators are not.
        values[i] = i % 2 == 0 ? double(std::int32_t(std::uint32_t(*value))) : double(*value);
    }
    for (std::size_t i = 1; i < values.size(); i += 2)
        if (values[i] == 0)
            return std::nullopt;
    return CMCleanAperture{values[0] / values[1], values[2] / values[3], values[4] / values[5], values[6] / values[7]};
}

std::optional<CMCleanAperture> cleanApertureOfFile(BoxReader& reader)
{
    const auto moov = reader.find(0, reader.size(), fourCC("moov"));
    if (!moov)
        return std::nullopt;
    // The tracks in one pass over moov: the first picture track decides.
    for (auto box = reader.boxAt(moov->contentStart, moov->end); box; box = reader.boxAt(box->end, moov->end)) {
        if (box->type != fourCC("trak"))
            continue;
        const auto mdia = reader.find(box->contentStart, box->end, fourCC("mdia"));
        if (!mdia)
            continue;
        const auto [hdlr, minf] =
            reader.children(mdia->contentStart, mdia->end, std::array{fourCC("hdlr"), fourCC("minf")});
        if (!hdlr || reader.number(hdlr->contentStart + 8, 4) != fourCC("vide"))
            continue;
        return minf ? cleanApertureOfTrack(reader, *minf) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<CMVideoDimensions> pictureSizeOfFile(const std::string& path)
{
    AVFormatContext* context = nullptr;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int status = avformat_open_input(&context, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (status < 0)
        return std::nullopt;
    const MediaEngine::InputFormatPtr input(context);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return std::nullopt;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        if (stream->codecpar->width <= 0 || stream->codecpar->height <= 0)
            return std::nullopt;
        return CMVideoDimensions{stream->codecpar->width, stream->codecpar->height};
    }
    return std::nullopt;
}

} // namespace

CMFormatDescriptionRef CMVideoFormatDescriptionCreate(CMVideoDimensions dimensions,
                                                      std::optional<CMCleanAperture> aperture)
{
    if (dimensions.width <= 0 || dimensions.height <= 0)
        return nullptr;
    return std::make_shared<const CMFormatDescription>(kCMMediaType_Video, dimensions, aperture);
}

CMMediaType CMFormatDescriptionGetMediaType(const CMFormatDescriptionRef& description)
{
    return description ? description->mediaType() : 0;
}

CMVideoDimensions CMVideoFormatDescriptionGetDimensions(const CMFormatDescriptionRef& description)
{
    return description ? description->dimensions() : CMVideoDimensions{};
}

CGRect CMVideoFormatDescriptionGetCleanAperture(const CMFormatDescriptionRef& description, bool originIsAtTopLeft)
{
    if (!description || description->mediaType() != kCMMediaType_Video)
        return CGRectZero;
    const CGFloat width = description->dimensions().width, height = description->dimensions().height;
    const CGRect picture = CGRectMake(0, 0, width, height);
    const auto& aperture = description->cleanAperture();
    if (!aperture)
        return picture;
    const CMCleanAperture a = *aperture;
    if (!(a.width > 0) || !(a.height > 0) || !std::isfinite(a.width) || !std::isfinite(a.height)
        || !std::isfinite(a.horizontalOffset) || !std::isfinite(a.verticalOffset))
        return picture;
    const CGFloat x = (width - a.width) / 2 + a.horizontalOffset;
    const CGFloat top = (height - a.height) / 2 + a.verticalOffset;
    const CGRect rect = CGRectIntersection(
        CGRectMake(x, originIsAtTopLeft ? top : height - top - a.height, a.width, a.height), picture);
    return CGRectIsNull(rect) || CGRectIsEmpty(rect) ? picture : rect;
}

CMFormatDescriptionRef CMVideoFormatDescriptionCreateForMovieFile(const NSURL& url)
{
    if (!url.isFileURL())
        return nullptr;
    const auto size = pictureSizeOfFile(url.path());
    if (!size)
        return nullptr;
    return CMVideoFormatDescriptionCreate(*size, CMCleanApertureOfMovieFile(url.path()).aperture);
}

CMMovieFileCleanAperture CMCleanApertureOfMovieFile(const std::string& path)
{
    BoxReader reader(path);
    CMMovieFileCleanAperture result;
    result.aperture = cleanApertureOfFile(reader);
    result.boxesRead = reader.boxesRead();
    return result;
}
