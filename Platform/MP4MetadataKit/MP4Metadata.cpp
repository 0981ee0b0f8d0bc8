#include "Platform/MP4MetadataKit/MP4Metadata.h"

#include "Platform/AVFoundation/Engine/FFmpegPtr.h"
#include "Platform/AVFoundation/Engine/MediaProbe.h"
#include "Platform/ImageIO/ReplacingFileWriter.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

using MediaEngine::InputFormatPtr;
using MediaEngine::OutputFormatPtr;
using MediaEngine::PacketPtr;

namespace {

// The output's byte stream, written into a descriptor that the caller owns (the replacing
// writer's temporary file). The muxer seeks back to patch sizes, so it seeks too.
struct DescriptorOutputFree {
    void operator()(AVIOContext* context) const
    {
        if (!context)
            return;
        av_freep(&context->buffer);
        avio_context_free(&context);
    }
};
using DescriptorOutputPtr = std::unique_ptr<AVIOContext, DescriptorOutputFree>;

int writeToDescriptor(void* opaque, std::uint8_t* buffer, int size)
{
    const int fd = *static_cast<int*>(opaque);
    int written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, buffer + written, std::size_t(size - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return AVERROR(EIO);
        written += int(n);
    }
    return written;
}

std::int64_t seekDescriptor(void* opaque, std::int64_t offset, int whence)
{
    const int fd = *static_cast<int*>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat status {};
        return ::fstat(fd, &status) == 0 ? std::int64_t(status.st_size) : AVERROR(errno);
    }
    const off_t position = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : std::int64_t(position);
}

DescriptorOutputPtr makeDescriptorOutput(int* fd)
{
    constexpr int kBufferSize = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer)
        return nullptr;
    AVIOContext* context = avio_alloc_context(buffer, kBufferSize, 1, fd, nullptr, writeToDescriptor, seekDescriptor);
    if (!context)
        av_free(buffer);
    return DescriptorOutputPtr(context);
}

// Movies are read from regular files only: a FIFO or a device could block or never end.
InputFormatPtr openInput(const std::string& path)
{
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return nullptr;
    // The local file protocol only: a playlist inside a movie never reaches the network.
    InputFormatPtr input(MediaEngine::openInputFile(path, nullptr));
    if (!input)
        return nullptr;
    if (avformat_find_stream_info(input.get(), nullptr) < 0 || input->nb_streams == 0)
        return nullptr;
    return input;
}

// The container of the target's extension; the source's own when the extension names none.
OutputFormatPtr makeOutput(const std::filesystem::path& target, const AVFormatContext& input)
{
    AVFormatContext* raw = nullptr;
    avformat_alloc_output_context2(&raw, nullptr, nullptr, target.filename().c_str());
    if (!raw && input.iformat) {
        const std::string names = input.iformat->name;
        avformat_alloc_output_context2(&raw, nullptr, names.substr(0, names.find(',')).c_str(), nullptr);
    }
    return OutputFormatPtr(raw);
}

bool copyStreams(const AVFormatContext& input, AVFormatContext& output, std::vector<int>& streamMap)
{
    streamMap.assign(input.nb_streams, -1);
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        const AVStream* in = input.streams[i];
        const AVMediaType type = in->codecpar->codec_type;
        // Timecode and other data streams are muxer-specific and most containers refuse them.
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_SUBTITLE)
            continue;
        AVStream* out = avformat_new_stream(&output, nullptr);
        if (!out || avcodec_parameters_copy(out->codecpar, in->codecpar) < 0)
            return false;
        out->codecpar->codec_tag = 0;
        out->time_base = in->time_base;
        out->disposition = in->disposition;
        av_dict_copy(&out->metadata, in->metadata, 0);
        // The display matrix and the like: a turned phone movie stays turned.
        for (int s = 0; s < in->nb_side_data; ++s) {
            const AVPacketSideData& side = in->side_data[s];
            std::uint8_t* copy = av_stream_new_side_data(out, side.type, side.size);
            if (!copy)
                return false;
            std::copy(side.data, side.data + side.size, copy);
        }
        streamMap[i] = out->index;
    }
    return output.nb_streams > 0;
}

// Only the end of the file ends the copy: a sample that cannot be read (a damaged chunk offset, a
// read error) would otherwise leave a shorter movie in the place of the whole one. So does a track
// that comes out with fewer samples than its index lists, or with none at all, which the muxer
// would leave out.
bool copyPackets(AVFormatContext& input, AVFormatContext& output, const std::vector<int>& streamMap)
{
    PacketPtr packet = MediaEngine::makePacket();
    if (!packet)
        return false;
    std::vector<std::int64_t> copied(streamMap.size(), 0);
    for (;;) {
        const int read = av_read_frame(&input, packet.get());
        if (read == AVERROR_EOF)
            break;
        if (read == AVERROR(EAGAIN))
            continue;
        if (read < 0)
            return false;
        const int index = packet->stream_index;
        if (index < 0 || std::size_t(index) >= streamMap.size() || streamMap[std::size_t(index)] < 0) {
            av_packet_unref(packet.get());
            continue;
        }
        ++copied[std::size_t(index)];
        const int outIndex = streamMap[std::size_t(index)];
        av_packet_rescale_ts(packet.get(), input.streams[index]->time_base, output.streams[outIndex]->time_base);
        packet->stream_index = outIndex;
        packet->pos = -1;
        if (av_interleaved_write_frame(&output, packet.get()) < 0)
            return false;
    }
    for (std::size_t i = 0; i < streamMap.size(); ++i) {
        if (streamMap[i] < 0)
            continue;
        if (copied[i] == 0 || copied[i] < avformat_index_get_entries_count(input.streams[i]))
            return false;
    }
    return true;
}

} // namespace

MP4Metadata::MP4Metadata(NSURL url, std::map<std::string, std::string> tags)
    : m_url(std::move(url)), m_tags(std::move(tags))
{
}

MP4Metadata::~MP4Metadata() = default;

std::shared_ptr<MP4Metadata> MP4Metadata::initWithFileURL(const NSURL& url)
{
    const InputFormatPtr input = openInput(url.path());
    if (!input)
        return nullptr;
    std::map<std::string, std::string> tags;
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(input->metadata, "", entry, AV_DICT_IGNORE_SUFFIX)))
        tags[entry->key] = entry->value;
    return std::shared_ptr<MP4Metadata>(new MP4Metadata(url, std::move(tags)));
}

bool MP4Metadata::writeMetadataAtURL(const NSURL& url) const
{
    // Everything is read from the source before the target is replaced, so the target may be
    // the source itself.
    const InputFormatPtr input = openInput(m_url.path());
    if (!input || url.path().empty())
        return false;
    const std::filesystem::path target = url.path();
    OutputFormatPtr output = makeOutput(target, *input);
    std::vector<int> streamMap;
    if (!output || !copyStreams(*input, *output, streamMap))
        return false;
    for (const auto& [key, value] : m_tags)
        av_dict_set(&output->metadata, key.c_str(), value.c_str(), 0);

    const auto writer = ReplacingFileWriter::create(target);
    if (!writer)
        return false;
    int fd = writer->descriptor();
    // A movie written again keeps who may read and change it.
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(fd, existing.st_mode & 07777);
    DescriptorOutputPtr bytes = makeDescriptorOutput(&fd);
    if (!bytes)
        return false;
    output->pb = bytes.get();
    // The byte stream is ours: the output's closer must not close it.
    output->flags |= AVFMT_FLAG_CUSTOM_IO;
    bool written = avformat_write_header(output.get(), nullptr) >= 0 && copyPackets(*input, *output, streamMap)
        && av_write_trailer(output.get()) >= 0;
    avio_flush(bytes.get());
    written = written && bytes->error == 0;
    output->pb = nullptr;
    return written && writer->commit();
}
