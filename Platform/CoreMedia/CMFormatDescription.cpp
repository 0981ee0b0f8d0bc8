#include "Platform/CoreMedia/CMFormatDescription.h"

#include "Platform/AVFoundation/Engine/FFmpegPtr.h"

#include <array>
#include <cmath>
#include <fstream>

namespace {

// --- The clean aperture box of an MP4 or QuickTime file -------------------------------------
// FFmpeg's demuxer reads past it, so the boxes on the way to it are walked here: moov, the first
// trak whose handler is a picture's, mdia, minf, stbl, stsd, its first sample entry, clap.

constexpr int maximumBoxesPerLevel = 100000;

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

    // Big-endian numbers at the offset; nullopt past the end or on a read error.
    std::optional<std::uint64_t> number(std::uint64_t offset, int bytes)
    {
        if (offset + std::uint64_t(bytes) > m_size)
            return std::nullopt;
        std::array<unsigned char, 8> buffer{};
        m_file.clear();
        m_file.seekg(std::streamoff(offset));
        if (!m_file.read(reinterpret_cast<char*>(buffer.data()), bytes))
            return std::nullopt;
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | buffer[std::size_t(i)];
        return value;
    }

    // The first child of the type between `start` and `end`.
    std::optional<Box> find(std::uint64_t start, std::uint64_t end, std::uint32_t type, int skip = 0)
    {
        std::uint64_t offset = start;
        for (int i = 0; i < maximumBoxesPerLevel && offset + 8 <= end; ++i) {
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
                return std::nullopt;  // a damaged size: nothing further can be trusted
            if (*boxType == type && skip-- == 0)
                return Box{type, offset + header, offset + size};
            offset += size;
        }
        return std::nullopt;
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
    std::ifstream m_file;
    std::uint64_t m_size = 0;
};

std::optional<CMCleanAperture> cleanApertureOfFile(const std::string& path)
{
    BoxReader reader(path);
    const auto moov = reader.find(0, reader.size(), fourCC("moov"));
    if (!moov)
        return std::nullopt;
    for (int index = 0;; ++index) {
        const auto trak = reader.find(moov->contentStart, moov->end, fourCC("trak"), index);
        if (!trak)
            return std::nullopt;
        const auto handler = reader.path(*trak, {fourCC("mdia"), fourCC("hdlr")});
        if (!handler || reader.number(handler->contentStart + 8, 4) != fourCC("vide"))
            continue;
        const auto stsd = reader.path(*trak, {fourCC("mdia"), fourCC("minf"), fourCC("stbl"), fourCC("stsd")});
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

CMFormatDescriptionRef CMVideoFormatDescriptionCreate(CMVideoDimensions dimensions, std::optional<CMCleanAperture> aperture)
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
    return CMVideoFormatDescriptionCreate(*size, cleanApertureOfFile(url.path()));
}
