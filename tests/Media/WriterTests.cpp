/*
 * Writes small GIF files and movies through the writers, then reads the finished files back with
 * giflib or the media probes and compares what a viewer would get. The GIF tests use readGIF for
 * the stored fields and composeGIF for the pictures after drawing and disposal. A writer is
 * started, given its frames and then finished, and the refusal tests leave out or break one of
 * these steps. Files go to a sandbox folder, where some tests also look for leftovers. The last
 * test drives AVAssetWriter itself through its statuses.
 */
#include "OrbelGraphics/Writers/GIFImageWriter.h"
#include "OrbelGraphics/Writers/TimeLapseWriter.h"
#include "Platform/AVFoundation/AVAssetWriter.h"
#include "tests/Media/MediaTestSupport.h"
#include "tests/Support/TestEnvironment.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>
#include <fstream>
#include <sstream>

using MediaTest::sandboxFile;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// The pixel value is repeated as given, so for a colour that is not opaque the caller must pass it
// premultiplied.
CGImageRef solidImage(std::size_t width, std::size_t height, std::uint32_t argb)
{
    return CGImage::create(width, height, std::vector<std::uint32_t>(width * height, argb));
}

// What giflib reads back from a GIF file.
struct GIFContents {
    // Stays false when the file cannot be opened or decoded. Tests assert it before they index the
    // vectors, which are empty then.
    bool read = false;
    int width = 0;
    int height = 0;
    std::vector<int> delays; // hundredths of a second, per frame
    std::vector<int> transparentIndex; // per frame, -1 for none
    // The pixel at index 0 of the frame's own raster, not of the canvas. For a frame stored as a
    // smaller rectangle it is that rectangle's top left corner. Transparent pixels are given as 0.
    std::vector<std::uint32_t> firstPixel;
    std::vector<std::uint32_t> secondPixel;
    int loopCount = -1; // -1 without the NETSCAPE2.0 block
};

GIFContents readGIF(const std::filesystem::path& path)
{
    GIFContents contents;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif)
        return contents;
    // DGifSlurp decodes the whole file into memory. The handle has to be closed on this path too,
    // as it was opened successfully.
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return contents;
    }
    contents.read = true;
    contents.width = gif->SWidth;
    contents.height = gif->SHeight;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock control{};
        // When a frame has no control block giflib still fills in the defaults: no delay, and -1
        // as the transparent index, which no palette index equals.
        DGifSavedExtensionToGCB(gif, i, &control);
        contents.delays.push_back(control.DelayTime);
        contents.transparentIndex.push_back(control.TransparentColor);
        // A frame's own palette goes before the global one; the same index can mean different
        // colours in two frames.
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        const auto colour = [&](int pixel) {
            const int index = image.RasterBits[pixel];
            if (index == control.TransparentColor)
                return 0u;
            const GifColorType c = map->Colors[index];
            // Opaque black becomes 0xff000000 and so stays distinct from 0, the mark of a
            // transparent pixel.
            return 0xff000000u | (std::uint32_t(c.Red) << 16) | (std::uint32_t(c.Green) << 8) | c.Blue;
        };
        contents.firstPixel.push_back(colour(0));
        // Reads a second pixel without a check, so the frames given to this helper must hold at
        // least two.
        contents.secondPixel.push_back(colour(1));
    }
    // The loop count: an application block "NETSCAPE2.0" followed by a sub-block 1, lo, hi,
    // kept by giflib with the first image or at the end of the file.
    const auto findLoop = [&](const ExtensionBlock* blocks, int count) {
        // The count sits in the block after the name, so the loop stops one short of the end. It
        // is stored low byte first: the bytes 3 and 0 give 3, and 0 and 1 would give 256.
        for (int i = 0; i + 1 < count; ++i)
            if (blocks[i].Function == APPLICATION_EXT_FUNC_CODE && blocks[i].ByteCount == 11
                && std::string(reinterpret_cast<const char*>(blocks[i].Bytes), 11) == "NETSCAPE2.0"
                && blocks[i + 1].ByteCount >= 3)
                contents.loopCount = blocks[i + 1].Bytes[1] | (blocks[i + 1].Bytes[2] << 8);
    };
    // SavedImages may only be indexed when there is an image. The second search runs in any case,
    // and without a match in either place the count stays -1.
    if (gif->ImageCount > 0)
        findLoop(gif->SavedImages[0].ExtensionBlocks, gif->SavedImages[0].ExtensionBlockCount);
    findLoop(gif->ExtensionBlocks, gif->ExtensionBlockCount);
    DGifCloseFile(gif, &error);
    return contents;
}

// The pictures a viewer shows, frame after frame: each frame drawn over what is shown (its
// transparent pixels let it show through), then disposed of as its control block says.
// Pixels as 0xAARRGGBB, 0 where nothing is drawn; with each frame's rectangle.
struct ComposedGIF {
    std::vector<std::vector<std::uint32_t>> pictures;
    std::vector<std::array<int, 4>> rectangles; // left, top, width, height
};

// Gives an empty result when the file cannot be opened or decoded, so callers first assert the
// number of pictures. The canvas outlives each frame, which is how a partial frame keeps what was
// drawn before it.
ComposedGIF composeGIF(const std::filesystem::path& path)
{
    ComposedGIF composed;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif)
        return composed;
    if (DGifSlurp(gif) == GIF_OK) {
        std::vector<std::uint32_t> canvas(std::size_t(gif->SWidth) * std::size_t(gif->SHeight), 0);
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& image = gif->SavedImages[i];
            const GifImageDesc& d = image.ImageDesc;
            GraphicsControlBlock control{};
            DGifSavedExtensionToGCB(gif, i, &control);
            const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
            for (int y = 0; y < d.Height; ++y)
                for (int x = 0; x < d.Width; ++x) {
                    // The raster is packed by the frame's width and the canvas by the screen's.
                    // With a frame at left 8, top 20 on a canvas 96 wide, raster index 0 lands on
                    // canvas index 20 * 96 + 8 = 1928.
                    const int index = image.RasterBits[y * d.Width + x];
                    if (index == control.TransparentColor)
                        continue;
                    const GifColorType c = map->Colors[index];
                    canvas[std::size_t(d.Top + y) * std::size_t(gif->SWidth) + std::size_t(d.Left + x)] =
                        0xff000000u | (std::uint32_t(c.Red) << 16) | (std::uint32_t(c.Green) << 8) | c.Blue;
                }
            // Copied before the disposal below, because disposal only affects what the next frame
            // is drawn on.
            composed.pictures.push_back(canvas);
            composed.rectangles.push_back({d.Left, d.Top, d.Width, d.Height});
            // Only the frame's own rectangle is cleared. With any other disposal mode the canvas
            // is left as it is.
            if (control.DisposalMode == DISPOSE_BACKGROUND)
                for (int y = 0; y < d.Height; ++y)
                    for (int x = 0; x < d.Width; ++x)
                        canvas[std::size_t(d.Top + y) * std::size_t(gif->SWidth) + std::size_t(d.Left + x)] = 0;
        }
    }
    DGifCloseFile(gif, &error);
    return composed;
}

// Largest difference of one colour channel between two opaque pixels.
int channelDistance(std::uint32_t a, std::uint32_t b)
{
    int most = 0;
    // The channels are cast to int before the subtraction, as unsigned values would wrap. Alpha is
    // not compared, so callers check it separately. For 0xff2040c0 and 0xff2042be the differences
    // are 2, 2 and 0, and the result is 2.
    for (int shift : {0, 8, 16})
        most = std::max(most, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return most;
}

std::string fileText(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes exact. A file that is missing gives an empty string, which
    // differs from the "before" the tests expect.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(GIFImageWriter, WritesFramesDelaysAndLoop)
{
    const auto path = sandboxFile("three.gif");
    // Three frames are declared, and the loop count is left at its default of 0, which in a GIF
    // means to repeat forever. It must still be written: a file without the block would read as
    // -1.
    GIFImageWriter writer(3);
    EXPECT_EQ(writer.count(), 3);
    EXPECT_EQ(writer.loop(), 0);
    ASSERT_TRUE(writer.startWritingAtFileURL(NSURL::fileURLWithPath(path)));
    const std::uint32_t colours[3] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu};
    for (std::uint32_t colour : colours)
        EXPECT_TRUE(writer.addImage(solidImage(40, 30, colour), 0.5));
    EXPECT_TRUE(writer.finishWriting());
    const GIFContents gif = readGIF(path);
    ASSERT_TRUE(gif.read);
    EXPECT_EQ(gif.width, 40);
    EXPECT_EQ(gif.height, 30);
    // Delays are stored in hundredths of a second, so 0.5 s becomes 50.
    EXPECT_EQ(gif.delays, (std::vector<int>{50, 50, 50}));
    EXPECT_EQ(gif.loopCount, 0);
    // The frames in the order given, each with its own palette.
    EXPECT_EQ(gif.firstPixel, (std::vector<std::uint32_t>{colours[0], colours[1], colours[2]}));
    // The mask leaves a single bit, so only reading by other users is required and the remaining
    // permissions are free.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::others_read);
}

TEST(GIFImageWriter, LoopCountDelaysAndTransparency)
{
    const auto path = sandboxFile("loop.gif");
    GIFImageWriter writer(2, 3);
    ASSERT_TRUE(writer.startWritingAtFileURL(NSURL::fileURLWithPath(path)));
    // A pixel less than half opaque becomes transparent; more than half opaque stays.
    std::vector<std::uint32_t> pixels(16 * 16, 0xff808080u);
    // Premultiplied colour: 0x20 at alpha 0x40 and 0x60 at alpha 0xc0 both stand for about the
    // same half grey as the rest of the picture. The two pixels therefore differ from their
    // surroundings in opacity alone.
    pixels[0] = 0x40202020u; // 25% opaque, premultiplied
    pixels[1] = 0xc0606060u; // 75% opaque
    EXPECT_TRUE(writer.addImage(CGImage::create(16, 16, pixels), 0.123));
    // A larger frame is scaled to the first frame's size.
    EXPECT_TRUE(writer.addImage(solidImage(64, 64, 0xff000000u), -1.0));
    EXPECT_TRUE(writer.finishWriting());
    const GIFContents gif = readGIF(path);
    ASSERT_TRUE(gif.read);
    EXPECT_EQ(gif.loopCount, 3);
    EXPECT_EQ(gif.width, 16);
    // 0.123 s is 12.3 hundredths and is stored as 12. A negative delay is stored as 0.
    EXPECT_EQ(gif.delays, (std::vector<int>{12, 0}));
    EXPECT_NE(gif.transparentIndex[0], -1);
    EXPECT_EQ(gif.firstPixel[0], 0u);
    // Only alpha is checked here, since the palette may shift the colour slightly.
    EXPECT_EQ(gif.secondPixel[0] >> 24, 0xffu) << "opaque enough to stay";
    EXPECT_EQ(gif.firstPixel[1], 0xff000000u);
}

TEST(GIFImageWriter, FewerFramesThanDeclaredStillFinishButNoneFails)
{
    const auto path = sandboxFile("fewer.gif");
    GIFImageWriter writer(10);
    ASSERT_TRUE(writer.startWritingAtFileURL(NSURL::fileURLWithPath(path)));
    EXPECT_TRUE(writer.addImage(solidImage(8, 8, 0xffffffffu), 0.1));
    EXPECT_TRUE(writer.addImage(solidImage(8, 8, 0xff000000u), 0.1));
    EXPECT_TRUE(writer.finishWriting());
    EXPECT_EQ(readGIF(path).delays.size(), 2u);

    // Frames beyond the count are left out, as the platform's destination does.
    const auto extra = sandboxFile("extra.gif");
    GIFImageWriter one(1);
    ASSERT_TRUE(one.startWritingAtFileURL(NSURL::fileURLWithPath(extra)));
    EXPECT_TRUE(one.addImage(solidImage(8, 8, 0xffffffffu), 0.1));
    // A surplus frame is accepted with true although it is not written; the return value does not
    // tell the caller that it was dropped.
    EXPECT_TRUE(one.addImage(solidImage(8, 8, 0xff000000u), 0.1));
    EXPECT_TRUE(one.finishWriting());
    EXPECT_EQ(readGIF(extra).delays.size(), 1u);

    // Nothing added: no file, and what stood there stays.
    const auto empty = sandboxFile("empty.gif");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // writer starts.
    std::ofstream(empty) << "before";
    GIFImageWriter none(3);
    ASSERT_TRUE(none.startWritingAtFileURL(NSURL::fileURLWithPath(empty)));
    EXPECT_FALSE(none.finishWriting());
    EXPECT_EQ(fileText(empty), "before");
    // No hidden temporary file is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(OrbelTest::sandboxDirectory()))
        EXPECT_NE(entry.path().filename().string().rfind(".empty.gif", 0), 0u) << entry.path();
}

TEST(GIFImageWriter, LaterFramesStoreOnlyWhatChanged)
{
    // A grey picture with a little noise, and a square that moves by 8 pixels a frame.
    const std::size_t w = 96, h = 64;
    const auto picture = [&](int frame) {
        std::vector<std::uint32_t> pixels(w * h);
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t x = 0; x < w; ++x) {
                // The noise runs from 120 to 122 and shifts with the frame number, so every grey
                // pixel differs a little from frame to frame. The writer has to treat such a small
                // change as none, or each frame would cover the whole picture.
                const std::uint32_t grey = 120 + std::uint32_t((x * 7 + y * 13 + std::size_t(frame)) % 3);
                const bool square =
                    x >= std::size_t(8 + 8 * frame) && x < std::size_t(24 + 8 * frame) && y >= 20 && y < 36;
                pixels[y * w + x] = square ? 0xffd02020u : 0xff000000u | grey << 16 | grey << 8 | grey;
            }
        return pixels;
    };
    const auto path = sandboxFile("moving.gif");
    GIFImageWriter writer(4);
    ASSERT_TRUE(writer.startWritingAtFileURL(NSURL::fileURLWithPath(path)));
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_TRUE(writer.addImage(CGImage::create(w, h, picture(frame)), 0.1));
    EXPECT_TRUE(writer.finishWriting());

    const ComposedGIF gif = composeGIF(path);
    ASSERT_EQ(gif.pictures.size(), 4u);
    EXPECT_EQ(gif.rectangles[0], (std::array<int, 4>{0, 0, int(w), int(h)}));
    // The square is 16 pixels wide. In frame 1 it moves from columns 8 to 23 to columns 16 to 31,
    // and both places together span 8 to 31, which is 24 columns. The old place has to be stored
    // as well, to paint the grey back over it.
    for (int frame = 1; frame < 4; ++frame) {
        // Only the square's old and new places: 24 pixels wide, 16 high.
        EXPECT_EQ(gif.rectangles[std::size_t(frame)], (std::array<int, 4>{8 + 8 * (frame - 1), 20, 24, 16}))
            << "frame " << frame;
    }
    // What the viewer shows stays within a few levels of every frame.
    for (int frame = 0; frame < 4; ++frame) {
        const auto expected = picture(frame);
        int worst = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // A pixel at alpha 0 would mean that a partial frame uncovered something instead of
            // leaving the earlier picture in place.
            ASSERT_EQ(gif.pictures[std::size_t(frame)][i] >> 24, 0xffu);
            worst = std::max(worst, channelDistance(gif.pictures[std::size_t(frame)][i], expected[i]));
        }
        // The limit leaves room for the noise that is not stored again, up to 2 levels, and for
        // the rounding to a palette.
        EXPECT_LE(worst, 8) << "frame " << frame;
    }
}

TEST(GIFImageWriter, HolesAfterOpaqueFramesShowNothingBehind)
{
    const auto path = sandboxFile("holes.gif");
    GIFImageWriter writer(3);
    ASSERT_TRUE(writer.startWritingAtFileURL(NSURL::fileURLWithPath(path)));
    EXPECT_TRUE(writer.addImage(solidImage(16, 16, 0xff2040c0u), 0.1));
    std::vector<std::uint32_t> holes(16 * 16, 0xff2040c0u);
    // 16 * 8 = 128 pixels are the upper eight rows.
    for (std::size_t i = 0; i < 16 * 8; ++i)
        holes[i] = 0; // the top half transparent
    EXPECT_TRUE(writer.addImage(CGImage::create(16, 16, holes), 0.1));
    EXPECT_TRUE(writer.addImage(solidImage(16, 16, 0xff2040c0u), 0.1));
    EXPECT_TRUE(writer.finishWriting());
    const ComposedGIF gif = composeGIF(path);
    ASSERT_EQ(gif.pictures.size(), 3u);
    // Transparent pixels merely leave the canvas alone, so a hole can only appear if the frame
    // before it is disposed of to the background. That choice has to be made for the earlier frame
    // because of what the later one contains.
    EXPECT_EQ(gif.pictures[1][0], 0u) << "the first frame must not show through the hole";
    // Index 16 * 15 is the start of the last row, in the half that stayed opaque.
    EXPECT_EQ(gif.pictures[1][16 * 15] >> 24, 0xffu);
    // The third frame must fill the hole again, although it equals the first frame.
    EXPECT_EQ(gif.pictures[2][0] >> 24, 0xffu);
    EXPECT_LE(channelDistance(gif.pictures[2][0], 0xff2040c0u), 2);
}

TEST(GIFImageWriter, LargeFilesReplaceWhatStoodThereOnlyWhenFinished)
{
    // Noise every frame anew: the file takes many of the writer's output pieces.
    const std::size_t w = 200, h = 150;
    // The seed is passed by value and the sequence depends on it alone, so the same call later
    // rebuilds the expected picture without storing it. The unsigned arithmetic wraps, which is
    // well defined, and the shift leaves 24 bits for the colour.
    const auto noise = [&](std::uint32_t seed) {
        std::vector<std::uint32_t> pixels(w * h);
        for (auto& pixel : pixels) {
            seed = seed * 1664525u + 1013904223u;
            pixel = 0xff000000u | (seed >> 8);
        }
        return pixels;
    };
    const auto path = sandboxFile("large.gif");
    const auto abandoned = sandboxFile("abandoned.gif");
    std::ofstream(path) << "before";
    std::ofstream(abandoned) << "before";
    {
        // The inner scope makes the writer's destructor run before the check. Destroying a writer
        // that was not finished must not touch the file at the location.
        GIFImageWriter writer(4);
        ASSERT_TRUE(writer.startWritingAtFileURL(NSURL::fileURLWithPath(abandoned)));
        for (std::uint32_t frame = 0; frame < 4; ++frame)
            EXPECT_TRUE(writer.addImage(CGImage::create(w, h, noise(frame)), 0.1));
    } // never finished
    EXPECT_EQ(fileText(abandoned), "before");

    GIFImageWriter writer(4);
    ASSERT_TRUE(writer.startWritingAtFileURL(NSURL::fileURLWithPath(path)));
    for (std::uint32_t frame = 0; frame < 4; ++frame)
        EXPECT_TRUE(writer.addImage(CGImage::create(w, h, noise(frame)), 0.1));
    // All frames have been added by now, yet readers must still see the old file until
    // finishWriting succeeds.
    EXPECT_EQ(fileText(path), "before");
    ASSERT_TRUE(writer.finishWriting());
    // The bound is 2 * 65536 = 131072 bytes, which shows that the file is really a large one.
    EXPECT_GT(std::filesystem::file_size(path), 2u << 16);
    const ComposedGIF gif = composeGIF(path);
    ASSERT_EQ(gif.pictures.size(), 4u);
    for (std::uint32_t frame = 0; frame < 4; ++frame) {
        // Random colours quantized to 256: far from exact, but never another frame's picture.
        const auto expected = noise(frame);
        double total = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(gif.pictures[frame][i] >> 24, 0xffu);
            total += channelDistance(gif.pictures[frame][i], expected[i]);
        }
        // The mean is used because single pixels may be far off. For two unrelated random pictures
        // one channel alone differs by about 85 on average, so a swapped or stale frame would
        // exceed 40.
        EXPECT_LT(total / double(expected.size()), 40) << "frame " << frame;
    }
    for (const auto& entry : std::filesystem::directory_iterator(OrbelTest::sandboxDirectory())) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 only tests the start of the name. It gives 0 when the name begins
        // with the prefix and npos otherwise.
        EXPECT_NE(name.rfind(".large.gif", 0), 0u) << name;
        EXPECT_NE(name.rfind(".abandoned.gif", 0), 0u) << name;
    }
}

TEST(GIFImageWriter, MessagesWithoutDestination)
{
    GIFImageWriter writer(2);
    // Only one capture can be open at a time, so each one is ended by GetCapturedStdout before the
    // next begins.
    CaptureStdout();
    EXPECT_FALSE(writer.addImage(solidImage(4, 4, 0xffffffffu), 0.5));
    EXPECT_FALSE(writer.finishWriting());
    EXPECT_EQ(GetCapturedStdout(),
              "GIFImageWriter cannot add image, CGImageDestination is nil\n"
              "GIFImageWriter cannot finish writing, CGImageDestination is nil\n");

    const NSURL nowhere = NSURL::fileURLWithPath((OrbelTest::sandboxDirectory() / "no-such-folder" / "x.gif").string());
    CaptureStdout();
    EXPECT_FALSE(writer.startWritingAtFileURL(nowhere));
    // A failed start leaves the writer as if it had not been started: adding a frame gives the
    // same message as above.
    EXPECT_FALSE(writer.addImage(solidImage(4, 4, 0xffffffffu), 0.5));
    EXPECT_EQ(GetCapturedStdout(),
              "CGImageDestinationCreateWithURL cannot create destination at URL " + nowhere.absoluteString()
                  + "\nGIFImageWriter cannot add image, CGImageDestination is nil\n");
}

TEST(GIFImageWriter, FinishedWriterStartsAgainAndLeavesTheFirstFileAlone)
{
    const auto first = sandboxFile("first.gif");
    const auto second = sandboxFile("second.gif");
    GIFImageWriter writer(1, 2);
    ASSERT_TRUE(writer.startWritingAtFileURL(NSURL::fileURLWithPath(first)));
    writer.addImage(solidImage(4, 4, 0xffff0000u), 1);
    ASSERT_TRUE(writer.finishWriting());
    const std::string written = fileText(first);
    CaptureStdout();
    // The first finish gives up the destination, so a second one is refused and the finished file
    // stays byte for byte the same.
    EXPECT_FALSE(writer.finishWriting());
    EXPECT_EQ(GetCapturedStdout(), "GIFImageWriter cannot finish writing, CGImageDestination is nil\n");
    EXPECT_EQ(fileText(first), written);
    ASSERT_TRUE(writer.startWritingAtFileURL(NSURL::fileURLWithPath(second)));
    writer.addImage(solidImage(4, 4, 0xff00ff00u), 1);
    ASSERT_TRUE(writer.finishWriting());
    // The count and the loop of the constructor hold for the second file too; they are not used up
    // by the first.
    EXPECT_EQ(readGIF(second).loopCount, 2);
    EXPECT_EQ(readGIF(second).firstPixel, (std::vector<std::uint32_t>{0xff00ff00u}));
}

TEST(TimeLapseWriter, RoundsTheSize)
{
    // Both sides go to the nearest whole number, with the half rounded up: 719.5 gives 720.
    const TimeLapseWriter writer(CGSizeMake(1279.6, 719.5));
    EXPECT_EQ(writer.width(), 1280);
    EXPECT_EQ(writer.height(), 720);
    // A negative width becomes 0 rather than a negative or wrapped number.
    EXPECT_EQ(TimeLapseWriter(CGSizeMake(-3, NAN)).width(), 0);
    EXPECT_EQ(CVPixel::formatType32ARGB(), 32u);
    EXPECT_STREQ(CVBuffer::widthKey(), kCVPixelBufferWidthKey);
}

TEST(TimeLapseWriter, WritesFramesAtTheRunningSumOfIntervals)
{
    const auto path = sandboxFile("lapse.m4v");
    // Unlike AVAssetWriter, which refuses a location that is taken, this writer has to replace the
    // older file.
    std::ofstream(path) << "an older file";
    TimeLapseWriter writer(CGSizeMake(64, 48));
    ASSERT_TRUE(writer.startWritingAtFileURL(NSURL::fileURLWithPath(path)));
    CaptureStdout();
    // Images of other sizes and proportions fill the whole frame.
    EXPECT_TRUE(writer.addImage(solidImage(64, 48, 0xffff0000u), CMTimeMake(1, 1)));
    EXPECT_TRUE(writer.addImage(solidImage(10, 200, 0xff00ff00u), CMTimeMake(1, 1)));
    EXPECT_TRUE(writer.addImage(solidImage(300, 20, 0xff0000ffu), CMTimeMake(1, 1)));
    // Each call prints the frame's index and then its time. The interval is added before the frame
    // is placed, so the first one stands at 1 s and not at 0.
    EXPECT_EQ(GetCapturedStdout(), "0\n00:00:01:000\n1\n00:00:02:000\n2\n00:00:03:000\n");
    EXPECT_TRUE(writer.finishWriting());
    ASSERT_TRUE(std::filesystem::exists(path));

    const auto facts = MediaTest::probeEntries(path, "stream=codec_name,width,height");
    EXPECT_EQ(facts, (std::vector<std::string>{"codec_name=h264", "width=64", "height=48"}));
    const std::vector<double> times = MediaTest::framePresentationTimes(path);
    ASSERT_EQ(times.size(), 3u);
    // The times in the file must agree with the printed ones, within a millisecond.
    EXPECT_NEAR(times[0], 1.0, 1e-3);
    EXPECT_NEAR(times[1], 2.0, 1e-3);
    EXPECT_NEAR(times[2], 3.0, 1e-3);
    const auto format = MediaTest::probeEntries(path, "format=format_name", false);
    ASSERT_EQ(format.size(), 1u);
    // Only a part of the name is looked for, since the probe may list several names for one
    // format.
    EXPECT_NE(format[0].find("mp4"), std::string::npos);

    // A second writer on the same location replaces the file.
    const auto before = std::filesystem::file_size(path);
    TimeLapseWriter again(CGSizeMake(32, 32));
    ASSERT_TRUE(again.startWritingAtFileURL(NSURL::fileURLWithPath(path)));
    CaptureStdout();
    EXPECT_TRUE(again.addImage(solidImage(32, 32, 0xff000000u), CMTimeMake(1, 2)));
    GetCapturedStdout();
    EXPECT_TRUE(again.finishWriting());
    EXPECT_NE(std::filesystem::file_size(path), before);
    EXPECT_EQ(MediaTest::probeEntries(path, "stream=width"), (std::vector<std::string>{"width=32"}));
}

TEST(TimeLapseWriter, OddSizesArePaddedNotRefused)
{
    const auto path = sandboxFile("odd.m4v");
    // H.264 with halved chroma needs even sides, so 33 by 17 is widened to 34 by 18.
    TimeLapseWriter writer(CGSizeMake(33, 17));
    ASSERT_TRUE(writer.startWritingAtFileURL(NSURL::fileURLWithPath(path)));
    CaptureStdout();
    EXPECT_TRUE(writer.addImage(solidImage(33, 17, 0xff808080u), CMTimeMake(1, 10)));
    EXPECT_TRUE(writer.addImage(solidImage(33, 17, 0xff808080u), CMTimeMake(1, 10)));
    GetCapturedStdout();
    EXPECT_TRUE(writer.finishWriting());
    EXPECT_EQ(MediaTest::probeEntries(path, "stream=width,height"),
              (std::vector<std::string>{"width=34", "height=18"}));
}

TEST(TimeLapseWriter, NeverStartedOrFailedWritersAnswerFalse)
{
    TimeLapseWriter never(CGSizeMake(16, 16));
    CaptureStdout();
    EXPECT_FALSE(never.addImage(solidImage(16, 16, 0xffffffffu), CMTimeMake(1, 1)));
    // The index is printed before the frame is refused, and no time follows it.
    EXPECT_EQ(GetCapturedStdout(), "0\n");
    EXPECT_FALSE(never.finishWriting());

    // A location in a missing folder: the start fails.
    const auto nowhere = OrbelTest::sandboxDirectory() / "missing" / "x.m4v";
    TimeLapseWriter lost(CGSizeMake(16, 16));
    EXPECT_FALSE(lost.startWritingAtFileURL(NSURL::fileURLWithPath(nowhere)));
    CaptureStdout();
    EXPECT_FALSE(lost.addImage(solidImage(16, 16, 0xffffffffu), CMTimeMake(1, 1)));
    GetCapturedStdout();
    EXPECT_FALSE(lost.finishWriting());
    // Neither the failed start nor the later calls may create the missing folder.
    EXPECT_FALSE(std::filesystem::exists(nowhere));

    // A folder at the location: the writer cannot write over it and must not remove it, so the
    // start fails and the folder keeps its file.
    const auto folder = OrbelTest::sandboxDirectory() / "folder.m4v";
    std::filesystem::create_directories(folder);
    // The file inside makes a removal visible: if the folder were deleted and made again, it would
    // be gone.
    std::ofstream(folder / "keep.txt") << "kept";
    TimeLapseWriter blocked(CGSizeMake(16, 16));
    CaptureStdout();
    EXPECT_FALSE(blocked.startWritingAtFileURL(NSURL::fileURLWithPath(folder)));
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "keep.txt"));

    // A frame that cannot be drawn is a failure, not the previous picture again.
    const auto path = sandboxFile("missing-frame.m4v");
    TimeLapseWriter writer(CGSizeMake(16, 16));
    ASSERT_TRUE(writer.startWritingAtFileURL(NSURL::fileURLWithPath(path)));
    CaptureStdout();
    EXPECT_TRUE(writer.addImage(solidImage(16, 16, 0xffffffffu), CMTimeMake(1, 1)));
    EXPECT_FALSE(writer.addImage(nullptr, CMTimeMake(1, 1)));
    GetCapturedStdout();
    // One refused frame does not end the writing. The movie can still be finished and holds the
    // single frame that was accepted.
    EXPECT_TRUE(writer.finishWriting());
    EXPECT_EQ(MediaTest::framePresentationTimes(path).size(), 1u);
}

TEST(AVAssetWriter, StatusesAndRefusals)
{
    NSError error;
    // A file type the writer does not support gives a null pointer, with the reason in the error
    // passed by address.
    EXPECT_EQ(AVAssetWriter::assetWriterWithURL(NSURL::fileURLWithPath(sandboxFile("x.gif")), "public.gif", &error),
              nullptr);
    EXPECT_FALSE(error.localizedDescription.empty());

    const auto path = sandboxFile("statuses.mp4");
    auto writer = AVAssetWriter::assetWriterWithURL(NSURL::fileURLWithPath(path), AVFileTypeMPEG4, &error);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->status(), AVAssetWriterStatusUnknown);
    auto input = AVAssetWriterInput::assetWriterInputWithMediaType(AVMediaTypeVideo, {AVVideoCodecTypeH264, 16, 16});
    // An input takes no data until its writer has started, and none after it is marked as
    // finished.
    EXPECT_FALSE(input->isReadyForMoreMediaData());
    auto adaptor = AVAssetWriterInputPixelBufferAdaptor::assetWriterInputPixelBufferAdaptorWithAssetWriterInput(
        input, {kCVPixelFormatType_32ARGB, 16, 16});
    EXPECT_EQ(adaptor->pixelBufferPool(), nullptr) << "no pool before writing";
    // A width of zero is refused when the input is offered, before anything is written.
    EXPECT_FALSE(writer->canAddInput(
        AVAssetWriterInput::assetWriterInputWithMediaType(AVMediaTypeVideo, {AVVideoCodecTypeH264, 0, 16})));
    ASSERT_TRUE(writer->canAddInput(input));
    writer->addInput(input);
    // The same input cannot be added twice.
    EXPECT_FALSE(writer->canAddInput(input));
    ASSERT_TRUE(writer->startWriting());
    EXPECT_EQ(writer->status(), AVAssetWriterStatusWriting);
    EXPECT_FALSE(writer->startWriting());
    writer->startSessionAtSourceTime(kCMTimeZero);
    ASSERT_NE(adaptor->pixelBufferPool(), nullptr);
    CVPixelBufferRef buffer;
    ASSERT_EQ(CVPixelBufferPoolCreatePixelBuffer(adaptor->pixelBufferPool(), &buffer), kCVReturnSuccess);
    EXPECT_TRUE(input->isReadyForMoreMediaData());
    EXPECT_TRUE(adaptor->appendPixelBuffer(buffer, CMTimeMake(1, 10)));
    // An equal time is refused as well, not just an earlier one. The writer stays in its writing
    // state, so the next append with a later time succeeds.
    EXPECT_FALSE(adaptor->appendPixelBuffer(buffer, CMTimeMake(1, 10))) << "times must increase";
    EXPECT_EQ(writer->status(), AVAssetWriterStatusWriting);
    EXPECT_TRUE(adaptor->appendPixelBuffer(buffer, CMTimeMake(2, 10)));
    input->markAsFinished();
    EXPECT_FALSE(input->isReadyForMoreMediaData());
    // Atomic because the handler may run on another thread. It holds a reference to this local, so
    // the loop below must wait for it before the test goes on.
    std::atomic<bool> finished{false};
    writer->finishWritingWithCompletionHandler([&] { finished = true; });
    while (!finished)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(writer->status(), AVAssetWriterStatusCompleted);
    // Three appends were tried and two accepted; the refused one must leave no frame.
    EXPECT_EQ(MediaTest::framePresentationTimes(path).size(), 2u);

    // A file already at the location: the platform refuses to start.
    auto second = AVAssetWriter::assetWriterWithURL(NSURL::fileURLWithPath(path), AVFileTypeMPEG4, &error);
    second->addInput(
        AVAssetWriterInput::assetWriterInputWithMediaType(AVMediaTypeVideo, {AVVideoCodecTypeH264, 16, 16}));
    // The first writer's finished file is still there. The refusal has to show in the status and
    // in an error with a text, not only in the return value.
    EXPECT_FALSE(second->startWriting());
    EXPECT_EQ(second->status(), AVAssetWriterStatusFailed);
    ASSERT_TRUE(second->error());
    EXPECT_FALSE(second->error()->localizedDescription.empty());

    // Cancelled: no file.
    const auto cancelledPath = sandboxFile("cancelled.mp4");
    auto third = AVAssetWriter::assetWriterWithURL(NSURL::fileURLWithPath(cancelledPath), AVFileTypeMPEG4, &error);
    third->addInput(
        AVAssetWriterInput::assetWriterInputWithMediaType(AVMediaTypeVideo, {AVVideoCodecTypeH264, 16, 16}));
    // The writer is started first, so that cancelling has to remove whatever the start may have
    // put at the location.
    ASSERT_TRUE(third->startWriting());
    third->cancelWriting();
    EXPECT_EQ(third->status(), AVAssetWriterStatusCancelled);
    EXPECT_FALSE(std::filesystem::exists(cancelledPath));
}
