// Pictures handed to the movie encoder from our own memory are read within their rows: the
// pixels are placed right against a page that cannot be read, so a read past their end stops
// the test in any build (AddressSanitizer does not see into libswscale).
#include "Platform/AVFoundation/Engine/MovieEncoder.h"
#include "tests/Picture/PictureTestSupport.h"
#include "tests/Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

using namespace MediaEngine;

namespace {

// `size` bytes that end where an unreadable page begins.
class GuardedBytes {
public:
    // A constructor cannot return an error, so failure shows as a null data(), which the caller
    // has to check before writing.
    explicit GuardedBytes(std::size_t size)
    {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        // Rounds up to whole pages, because protection works by the page. With pages of 4096
        // bytes, 20 bytes take one usable page and the mapping is 8192 bytes long with its guard.
        const std::size_t usable = (size + page - 1) / page * page;
        m_length = usable + page;
        void* mapped = mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return;
        m_base = static_cast<std::uint8_t*>(mapped);
        // If this fails, m_base is already set, so the destructor still unmaps the memory, while
        // m_data stays null and reports the failure.
        if (mprotect(m_base + usable, page, PROT_NONE) != 0)
            return;
        // The block is pushed to the end of the usable pages: 20 bytes start at offset 4076 of
        // 4096, and the byte after the last one is on the guard page. Reads before the start are
        // not caught this way.
        m_data = m_base + usable - size;
    }
    ~GuardedBytes()
    {
        if (m_base)
            munmap(m_base, m_length);
    }
    // The mapping has one owner; a copy would unmap the same range a second time.
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    std::uint8_t* data() const { return m_data; }

private:
    std::uint8_t* m_base = nullptr;
    std::uint8_t* m_data = nullptr;
    std::size_t m_length = 0;
};

} // namespace

TEST(MovieEncoderPixels, PackedPixelsAreReadOnlyWithinTheirRows)
{
    struct Case {
        AVPixelFormat format;
        int width, height;
        int extraRowBytes; // a caller's stride may be wider than the pixels
    };
    // Odd and tiny sizes leave rows that do not fill a whole vector register, where a converter
    // working in wide steps is likeliest to read on past the row.
    const Case cases[] = {
        {AV_PIX_FMT_ARGB, 33, 9, 0},  {AV_PIX_FMT_ARGB, 1, 1, 0},   {AV_PIX_FMT_BGRA, 7, 5, 0},
        {AV_PIX_FMT_BGRA, 41, 30, 0}, {AV_PIX_FMT_ARGB, 49, 31, 4}, {AV_PIX_FMT_RGB32, 854, 480, 0},
    };
    // Opaque 0xC85028 in each layout's byte order.
    const std::uint8_t argb[4] = {0xff, 0xc8, 0x50, 0x28};
    const std::uint8_t bgra[4] = {0x28, 0x50, 0xc8, 0xff};
    int number = 0;
    for (const Case& c : cases) {
        const std::string name =
            std::to_string(c.width) + "x" + std::to_string(c.height) + "-" + std::to_string(number++);
        SCOPED_TRACE(name);
        // AV_PIX_FMT_RGB32 names the machine's own byte order, which is BGRA on a little-endian
        // processor, so it shares that table.
        const std::uint8_t* order = c.format == AV_PIX_FMT_ARGB ? argb : bgra;
        const int bytesPerRow = c.width * 4 + c.extraRowBytes;
        // The last row counts without its extra stride bytes. For 49 × 31 with 4 extra, the stride
        // is 200 and the block is 200 × 30 + 196 = 6196 bytes, so even reading the last row's
        // padding hits the guard page.
        GuardedBytes pixels(static_cast<std::size_t>(bytesPerRow) * static_cast<std::size_t>(c.height - 1)
                            + static_cast<std::size_t>(c.width) * 4);
        ASSERT_NE(pixels.data(), nullptr);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                std::memcpy(pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(bytesPerRow)
                                + static_cast<std::size_t>(x) * 4,
                            order, 4);

        const std::filesystem::path movie = OrbelTest::sandboxDirectory() / (name + ".mp4");
        NSError error;
        std::unique_ptr<MovieEncoder> encoder = MovieEncoder::create(movie.string(), "mp4", &error);
        ASSERT_NE(encoder, nullptr) << error.localizedDescription;
        MovieEncoder::VideoSettings settings;
        settings.width = c.width;
        settings.height = c.height;
        ASSERT_TRUE(encoder->addVideo(settings, &error)) << error.localizedDescription;
        ASSERT_TRUE(encoder->start(&error)) << error.localizedDescription;
        // Two frames, at 0 and at 1/25 s in the encoder's time scale.
        for (int frame = 0; frame < 2; ++frame)
            ASSERT_TRUE(encoder->appendPixels(pixels.data(), bytesPerRow, c.width, c.height, c.format,
                                              frame * MovieEncoder::kVideoTimeScale / 25, &error))
                << error.localizedDescription;
        ASSERT_TRUE(encoder->finish(&error)) << error.localizedDescription;

        // The movie shows the colour up to its rightmost column (odd sides are padded by the
        // encoder, so the comparison is on the picture as ffmpeg shows it).
        const std::size_t shownWidth = static_cast<std::size_t>(c.width + (c.width & 1));
        const std::size_t shownHeight = static_cast<std::size_t>(c.height + (c.height & 1));
        const std::vector<std::uint32_t> shown = PictureTest::ffmpegFrame(movie, 0, "", shownWidth, shownHeight);
        const PictureTest::Rgb expected = PictureTest::Rgb::fromHex(0xC85028);
        // Side 2 takes the centre pixel and the one before it. At 0.0 that leaves the top row and
        // at 1.0 the bottom row, the rest being clipped. Across, the centre is the last real
        // column, so the added column stays out of the mean.
        for (double fy : {0.0, 0.5, 1.0}) {
            const PictureTest::Rgb right =
                PictureTest::meanColour(shown, shownWidth, shownHeight,
                                        static_cast<double>(c.width - 1) / static_cast<double>(shownWidth), fy, 2);
            EXPECT_LE(right.largestDifference(expected), 12) << right << " at " << fy;
        }
    }
}

TEST(MovieEncoderPixels, PicturesThatAreNotPackedOrHaveTooShortRowsAreRefused)
{
    const std::filesystem::path movie = OrbelTest::sandboxDirectory() / "refused.mp4";
    NSError error;
    std::unique_ptr<MovieEncoder> encoder = MovieEncoder::create(movie.string(), "mp4", &error);
    ASSERT_NE(encoder, nullptr);
    MovieEncoder::VideoSettings settings;
    settings.width = 16;
    settings.height = 16;
    ASSERT_TRUE(encoder->addVideo(settings, &error));
    ASSERT_TRUE(encoder->start(&error));
    std::vector<std::uint8_t> pixels(16 * 16 * 4, 0x80);
    // Sixteen pixels of 4 bytes need 64 bytes a row; 63 is one too few. The next two calls offer a
    // planar format and a null pointer.
    EXPECT_FALSE(encoder->appendPixels(pixels.data(), 16 * 4 - 1, 16, 16, AV_PIX_FMT_ARGB, 0, &error));
    EXPECT_FALSE(encoder->appendPixels(pixels.data(), 16, 16, 16, AV_PIX_FMT_YUV420P, 0, &error));
    EXPECT_FALSE(encoder->appendPixels(nullptr, 16 * 4, 16, 16, AV_PIX_FMT_ARGB, 0, &error));
    // Time 0 is still free after three refusals, so a refused picture neither takes up its time
    // nor stops the encoder from finishing a movie.
    EXPECT_TRUE(encoder->appendPixels(pixels.data(), 16 * 4, 16, 16, AV_PIX_FMT_ARGB, 0, &error))
        << error.localizedDescription;
    EXPECT_TRUE(encoder->finish(&error)) << error.localizedDescription;
}
