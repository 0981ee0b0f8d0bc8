/*
 * Encodes pictures as PNG, JPEG and TIFF, in memory and on disk, and decodes them again. PNG and
 * TIFF must return the same words, JPEG must stay close, and input that is cut, damaged or false
 * about its size must not yield a wrong picture. Small makers build files that declare a size they
 * do not hold. The global operator new is replaced for the whole program this is linked into, so
 * that a test can reset a counter, decode, and see how large a block was asked for.
 */
#include "OrbelGraphics/Drawing/CGImage+Drawing.h"
#include "OrbelGraphics/Drawing/CGImage+Writing.h"
#include "tests/Drawing/DrawingTestSupport.h"
#include "tests/Support/FileTestSupport.h"

#include <tiffio.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>

using namespace DrawingTest;
using namespace OrbelTest;

// The largest block asked of operator new since the last reset: whether a decoder allocated
// the picture a file declares is seen here, whatever it answers afterwards.
namespace {
// Atomic because allocation can happen on several threads. Its initial value is a constant, so it
// is ready even for allocations made before main.
std::atomic<std::size_t> largestAllocation{0};
}

void* operator new(std::size_t size)
{
    std::size_t seen = largestAllocation.load(std::memory_order_relaxed);
    // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends as soon
    // as another thread has stored something at least as large.
    while (size > seen && !largestAllocation.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {}
    // malloc may answer null for a size of 0, while operator new must return a real pointer, so
    // one byte is asked for. Memory that C code takes directly from malloc is not counted.
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

// Memory from the replaced operator new comes from malloc, so both forms of delete must hand it to
// free.
void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

// Gives 0 when the file cannot be opened or has no such tag, which matches none of the schemes the
// tests compare with.
std::uint16_t tiffCompressionOf(const std::filesystem::path& path)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff)
        return 0;
    std::uint16_t compression = 0;
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFClose(tiff);
    return compression;
}

// The checksum that ends each PNG chunk, worked out bit by bit. The mask 0u - (crc & 1) is all
// ones when the lowest bit is set and zero otherwise, so the constant is mixed in only for set
// bits.
std::uint32_t crc32(const std::uint8_t* bytes, std::size_t length)
{
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// PNG stores its numbers with the highest byte first.
void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(value >> shift));
}

// A PNG of a few dozen bytes whose header declares a grey picture of the given size.
std::vector<std::uint8_t> tinyPNGDeclaring(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto chunk = [&](const char* type, std::vector<std::uint8_t> body) {
        // The length counts the body alone, so it is written before the four letters of the type
        // are put in front. The checksum covers type and body together, so it is taken after that.
        putBigEndian(out, std::uint32_t(body.size()));
        body.insert(body.begin(), type, type + 4);
        out.insert(out.end(), body.begin(), body.end());
        putBigEndian(out, crc32(body.data(), body.size()));
    };
    std::vector<std::uint8_t> header;
    putBigEndian(header, width);
    putBigEndian(header, height);
    header.insert(header.end(), {8, 0, 0, 0, 0}); // 8-bit grey, not interlaced
    chunk("IHDR", header);
    // One filter byte and one grey sample: all that a 1 by 1 picture needs, and far too little for
    // a larger one.
    chunk("IDAT", {0x78, 0x9c, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01}); // a zlib stream of two zero bytes
    chunk("IEND", {});
    return out;
}

// A small JPEG whose frame header is changed to declare another size.
std::vector<std::uint8_t> jpegDeclaring(std::uint16_t width, std::uint16_t height)
{
    auto data = *dataForFormat(*patternImage(16, 16, true), ImageFormat::JPG);
    // Starts after the two-byte signature and looks for the marker of a baseline or progressive
    // frame. The bound keeps the size bytes changed below inside the data.
    for (std::size_t i = 2; i + 9 < data.size(); ++i) {
        if (data[i] == 0xff && (data[i + 1] == 0xc0 || data[i + 1] == 0xc2)) {
            // The marker takes two bytes, the segment length two and the precision one, so the
            // height is at 5 and the width at 7, each with its high byte first.
            data[i + 5] = std::uint8_t(height >> 8);
            data[i + 6] = std::uint8_t(height);
            data[i + 7] = std::uint8_t(width >> 8);
            data[i + 8] = std::uint8_t(width);
            break;
        }
    }
    return data;
}

// A small little-endian TIFF whose first directory is changed to declare another size.
std::vector<std::uint8_t> tiffDeclaring(std::uint32_t width, std::uint32_t height)
{
    auto data = *dataForFormat(*patternImage(16, 16, true), ImageFormat::TIFF);
    const auto read16 = [&](std::size_t at) { return std::uint32_t(data[at] | data[at + 1] << 8); };
    const auto read32 = [&](std::size_t at) { return read16(at) | read16(at + 2) << 16; };
    // Bytes 4 to 7 of the header hold the offset of the first directory. It begins with a two-byte
    // count, followed by entries of 12 bytes: tag, type, count, and the value at offset 8.
    const std::size_t directory = read32(4);
    for (std::size_t entry = 0; entry < read16(directory); ++entry) {
        const std::size_t at = directory + 2 + entry * 12;
        const std::uint32_t tag = read16(at), type = read16(at + 2);
        // Tags 256 and 257 are the width and the height.
        if (tag != 256 && tag != 257)
            continue;
        const std::uint32_t value = tag == 256 ? width : height;
        const int bytes = type == 3 ? 2 : 4; // SHORT or LONG
        // Lowest byte first: 16384 is 0x4000 and is written as 00 40. A SHORT entry takes two
        // bytes, so a size above 65535 would lose its upper part there.
        for (int b = 0; b < bytes; ++b)
            data[at + 8 + b] = std::uint8_t(value >> (8 * b));
    }
    return data;
}

} // namespace

TEST(ImageFiles, LosslessFormatsRoundTripExactly)
{
    const auto folder = freshFolder("lossless");
    // A single pixel, odd sides, and a narrow tall picture, so that rows rarely end on a
    // convenient boundary.
    for (const auto& [width, height] : {std::pair<std::size_t, std::size_t>{1, 1}, {161, 91}, {3, 200}}) {
        for (const bool opaque : {true, false}) {
            const auto image = patternImage(width, height, opaque);
            for (const ImageFormat format : {ImageFormat::PNG, ImageFormat::TIFF}) {
                SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + (opaque ? " opaque " : " alpha ")
                             + fileExtension(format));
                // The opaque and the translucent picture share this name, so the later write also
                // has to replace the earlier file.
                const auto path = folder / ("image" + dottedFileExtension(format));
                ASSERT_TRUE(writeAsFormat(*image, format, fileURL(path)));
                const auto read = CGImages::imageForURL(fileURL(path));
                ASSERT_TRUE(read);
                EXPECT_TRUE(samePixels(*read, *image));

                // The same picture again without a file, since encoding to memory and decoding
                // from it have entry points of their own.
                const auto data = dataForFormat(*image, format);
                ASSERT_TRUE(data);
                const auto decoded = CGImages::imageForData(*data);
                ASSERT_TRUE(decoded);
                EXPECT_TRUE(samePixels(*decoded, *image));
            }
        }
    }
}

// Noise compresses to about its own size: these pictures go to the compressor in many blocks of
// rows and come out in many chunks of picture data.
TEST(ImageFiles, LargePNGsRoundTripAcrossManyChunks)
{
    const auto folder = freshFolder("large-png");
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const bool opaque : {true, false}) {
        SCOPED_TRACE(opaque ? "opaque" : "translucent");
        const std::size_t width = 640, height = 360;
        std::vector<std::uint32_t> pixels(width * height);
        for (auto& p : pixels) {
            const std::uint32_t v = random();
            // Going through argb keeps each word validly premultiplied. Raw random words could
            // hold colours above their alpha, which no round trip could preserve.
            p = argb(opaque ? 255 : v >> 24, (v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
        }
        const auto image = CGImage::create(width, height, std::move(pixels));
        const auto path = folder / "noise.png";
        ASSERT_TRUE(writeAsFormat(*image, ImageFormat::PNG, fileURL(path)));
        const auto read = CGImages::imageForURL(fileURL(path));
        ASSERT_TRUE(read);
        EXPECT_TRUE(samePixels(*read, *image));

        // The chunks, walked by their lengths: several IDAT, IEND last.
        const std::string bytes = readFile(path);
        std::vector<std::string> chunks;
        // Starts behind the eight-byte signature. A chunk takes its length plus 12 bytes: four
        // each for the length, the type and the checksum.
        for (std::size_t at = 8; at + 8 <= bytes.size();) {
            std::uint32_t length = 0;
            for (int i = 0; i < 4; ++i)
                length = (length << 8) | static_cast<std::uint8_t>(bytes[at + i]);
            chunks.emplace_back(bytes.data() + at + 4, 4);
            at += 12 + std::size_t(length);
        }
        ASSERT_FALSE(chunks.empty());
        EXPECT_EQ(chunks.front(), "IHDR");
        EXPECT_EQ(chunks.back(), "IEND");
        EXPECT_GT(std::count(chunks.begin(), chunks.end(), "IDAT"), 1);
    }
}

TEST(ImageFiles, JPEGKeepsThePictureAtTheBestQuality)
{
    const auto folder = freshFolder("jpeg");
    for (const auto& [width, height] : {std::pair<std::size_t, std::size_t>{1, 1}, {161, 91}}) {
        const auto image = smoothImage(width, height);
        const auto path = folder / "image.jpg";
        ASSERT_TRUE(writeAsFormat(*image, ImageFormat::JPG, fileURL(path)));
        const auto read = CGImages::imageForURL(fileURL(path));
        ASSERT_TRUE(read);
        // The sizes must match before the comparison, which reads the second picture within the
        // bounds of the first.
        ASSERT_EQ(read->width(), width);
        ASSERT_EQ(read->height(), height);
        EXPECT_LE(largestChannelDifference(*read, *image), 4);
    }
}

TEST(ImageFiles, JPEGQualityAndTheFormatForm)
{
    const auto folder = freshFolder("quality");
    const auto image = patternImage(64, 64, true);
    // The format form writes JPEG at quality 1.0, as the writer without a compression.
    ASSERT_TRUE(writeAsFormat(*image, ImageFormat::JPG, fileURL(folder / "format.jpg")));
    ASSERT_TRUE(writeAsJPEGToFileURL(*image, fileURL(folder / "default.jpg")));
    // Comparing bytes works because encoding the same picture at the same quality gives the same
    // file.
    EXPECT_EQ(readFile(folder / "format.jpg"), readFile(folder / "default.jpg"));
    EXPECT_EQ(*JPEGData(*image), *JPEGDataWithCompression(*image, 1.0));

    const auto best = JPEGDataWithCompression(*image, 1.0);
    const auto smallest = JPEGDataWithCompression(*image, 0.0);
    ASSERT_TRUE(best && smallest);
    // A picture with much detail is used so that quality makes a clear difference in size.
    EXPECT_LT(smallest->size(), best->size());
    // Values outside 0...1 are held to the range, and NaN reads as the best quality.
    EXPECT_EQ(*JPEGDataWithCompression(*image, 7.0), *best);
    EXPECT_EQ(*JPEGDataWithCompression(*image, -3.0), *smallest);
    EXPECT_EQ(*JPEGDataWithCompression(*image, std::nan("")), *best);
}

TEST(ImageFiles, TIFFFilesAreLZWCompressed)
{
    const auto folder = freshFolder("tiff");
    const auto path = folder / "image.tiff";
    ASSERT_TRUE(writeAsTIFFToFileURL(*patternImage(40, 30, false), fileURL(path)));
    // Checked in the file itself, because a decoded picture does not tell how it was packed.
    EXPECT_EQ(tiffCompressionOf(path), COMPRESSION_LZW);
    ASSERT_TRUE(writeAsFormat(*patternImage(40, 30, true), ImageFormat::TIFF, fileURL(path)));
    EXPECT_EQ(tiffCompressionOf(path), COMPRESSION_LZW);
}

TEST(ImageFiles, WritingReplacesAFileAndLeavesNothingBeside)
{
    const auto folder = freshFolder("replace");
    const auto path = folder / "grab.png";
    writeFile(path, "an older file");
    const auto image = patternImage(10, 10, false);
    ASSERT_TRUE(writeAsPNGToFileURL(*image, fileURL(path)));
    EXPECT_TRUE(samePixels(*CGImages::imageForURL(fileURL(path)), *image));
    // A temporary file left by the writer would appear as a second name.
    EXPECT_EQ(fileNames(folder), std::vector<std::string>{"grab.png"});
    // New files get the usual permissions, not those of a private temporary file.
    const auto permissions = std::filesystem::status(path).permissions();
    // A private temporary file has mode 0600, and moving it into place would keep that. The check
    // assumes a umask that lets the group read.
    EXPECT_NE(permissions & std::filesystem::perms::group_read, std::filesystem::perms::none);
}

TEST(ImageFiles, ReadingAnythingElseAnswersNothingQuietly)
{
    const auto folder = freshFolder("unreadable");
    writeFile(folder / "notes.png", "not an image at all");
    // Assigned inside the block, so that the silence and the missing picture are checked on one
    // and the same read.
    CGImageRef image;
    EXPECT_EQ(printedBy([&] { image = CGImages::imageForURL(fileURL(folder / "notes.png")); }), "");
    EXPECT_FALSE(image);
    EXPECT_FALSE(CGImages::imageForURL(fileURL(folder / "missing.png")));
    // A folder can be opened on some systems but holds no bytes to decode, so it has to be turned
    // away like a missing file.
    EXPECT_FALSE(CGImages::imageForURL(fileURL(folder)));
    EXPECT_FALSE(CGImages::imageForData({}));
}

TEST(ImageFiles, NamesAreBytesAndOnlyRegularFilesAreRead)
{
    const auto folder = freshFolder("names");
    const auto image = patternImage(9, 7, true);
    // A hex escape runs on for as long as hex digits follow; the t and the dot end these two after
    // one byte each.
    const auto latin1 = folder / "\xe9t\xe9.png"; // not UTF-8, as names on old disks are
    ASSERT_TRUE(writeAsFormat(*image, ImageFormat::PNG, fileURL(latin1)));
    const auto read = CGImages::imageForURL(fileURL(latin1));
    ASSERT_TRUE(read);
    EXPECT_TRUE(samePixels(*read, *image));

    // A FIFO under an image's name is refused at once rather than waited on.
    ASSERT_EQ(::mkfifo((folder / "pipe.png").c_str(), 0600), 0);
    EXPECT_FALSE(CGImages::imageForURL(fileURL(folder / "pipe.png")));
}

TEST(ImageFiles, DamagedFilesAnswerNothing)
{
    const auto image = patternImage(50, 40, false);
    std::mt19937 random(7);
    for (const ImageFormat format : {ImageFormat::PNG, ImageFormat::JPG, ImageFormat::TIFF}) {
        SCOPED_TRACE(fileExtension(format));
        const auto data = dataForFormat(*image, format);
        ASSERT_TRUE(data);
        // Cut short: never an image of another size, never a crash.
        for (std::size_t length : {std::size_t(0), std::size_t(4), std::size_t(20), data->size() / 2}) {
            SCOPED_TRACE(length);
            const auto cut = CGImages::imageForData(std::span<const std::uint8_t>(data->data(), length));
            // Twenty bytes hold no more than a header: no 50x40 picture can come of them.
            if (length <= 20) {
                EXPECT_FALSE(cut);
            }
            // Half a file may still decode in some formats, but then it must have the size that
            // its header declares.
            if (cut) {
                EXPECT_EQ(cut->width(), image->width());
                EXPECT_EQ(cut->height(), image->height());
            }
        }
        // Bytes flipped after the signature.
        for (int round = 0; round < 20; ++round) {
            auto damaged = *data;
            // The first eight bytes stay, so the data still reaches the decoder of its format. The
            // value mixed in is 1 to 255 and never 0, so each step really changes a byte.
            for (int i = 0; i < 10; ++i)
                damaged[8 + random() % (damaged.size() - 8)] ^= std::uint8_t(1 + random() % 255);
            const auto decoded = CGImages::imageForData(damaged);
            // Damage may hit the header as well, so a picture of another size is acceptable here;
            // an empty one is not.
            if (decoded) {
                EXPECT_GT(decoded->width(), 0u);
                EXPECT_GT(decoded->height(), 0u);
            }
        }
    }
}

TEST(ImageFiles, ASmallFileDeclaringAHugePictureAnswersNothing)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
    };
    const Case cases[] = {
        {"PNG of 2^28 pixels", tinyPNGDeclaring(16384, 16384)},
        {"PNG of one row too long for its data", tinyPNGDeclaring(2000000, 1)},
        {"JPEG of 2^28 pixels", jpegDeclaring(16384, 16384)},
        {"JPEG of 16 megapixels", jpegDeclaring(4000, 4000)},
        {"TIFF of 2^28 pixels", tiffDeclaring(16384, 16384)},
        {"TIFF of 2^24 pixels", tiffDeclaring(4096, 4096)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps the cases honest: each file is tiny next to the picture it declares.
        ASSERT_LT(c.data.size(), 4096u);
        // Reset right before decoding, so that building the cases does not count.
        largestAllocation = 0;
        EXPECT_FALSE(CGImages::imageForData(c.data));
        // The limit is 1 MiB. The pictures of 2^28 pixels would need 1 GiB at four bytes each, the
        // one of 4000 by 4000 needs 64 million bytes, and even the single row of 2000000 grey
        // samples is above it.
        EXPECT_LT(largestAllocation.load(), std::size_t(1) << 20); // refused from the header, before the picture
    }
    // The same makers give pictures when the size is the true one.
    EXPECT_TRUE(CGImages::imageForData(jpegDeclaring(16, 16)));
    EXPECT_TRUE(CGImages::imageForData(tiffDeclaring(16, 16)));
    const auto onePixel = CGImages::imageForData(tinyPNGDeclaring(1, 1));
    ASSERT_TRUE(onePixel);
    // The one sample is grey 0 without alpha, which becomes opaque black.
    EXPECT_EQ(onePixel->row(0)[0], 0xff000000u);
}

TEST(ImageFiles, AJPEGWhoseDataEndsEarlyAnswersNothing)
{
    const auto data = *dataForFormat(*patternImage(64, 48, true), ImageFormat::JPG);
    // The whole data must decode first, so that the refusals below come from the cut alone.
    ASSERT_TRUE(CGImages::imageForData(data));
    // Cut inside the picture data, not a byte of which libjpeg may make up as grey.
    for (const std::size_t kept : {data.size() - 3, data.size() * 3 / 4, data.size() / 2}) {
        // The smallest cut removes the two-byte end marker and one byte before it; the others take
        // a quarter and a half.
        SCOPED_TRACE(kept);
        EXPECT_FALSE(CGImages::imageForData(std::span<const std::uint8_t>(data.data(), kept)));
    }
}

TEST(ImageFiles, EncodedDataReadsBackAtTheSameSize)
{
    // Neither 33 nor 17 is a multiple of 8, so the blocks JPEG fills up at the edges must be
    // trimmed again. Only sizes are compared, since JPEG keeps neither alpha nor exact colours.
    const auto image = patternImage(33, 17, false);
    for (const ImageFormat format : {ImageFormat::PNG, ImageFormat::JPG, ImageFormat::TIFF}) {
        const auto data = dataForFormat(*image, format);
        ASSERT_TRUE(data);
        const auto decoded = CGImages::imageForData(*data);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width(), 33u);
        EXPECT_EQ(decoded->height(), 17u);
    }
}
