/*
 * Draws a set of frames one after another, then draws them again on several threads and compares
 * the pixels. Each thread also writes its frames to files and reads them back, so drawing,
 * encoding and decoding overlap in time. The threads share only the expected images, the folder
 * and the failure counter.
 */
#include "OrbelGraphics/Colour/CGColor+Colour.h"
#include "OrbelGraphics/Colour/CGGradient+Colour.h"
#include "OrbelGraphics/Drawing/CGContext+Drawing.h"
#include "OrbelGraphics/Drawing/CGImage+Drawing.h"
#include "OrbelGraphics/Drawing/CGImage+Writing.h"
#include "tests/Drawing/DrawingTestSupport.h"
#include "tests/Support/FileTestSupport.h"

#include <atomic>
#include <thread>

using namespace DrawingTest;
using namespace OrbelTest;

namespace {

// What a background task draws for one frame: shapes, a gradient, a clip and an image.
CGImageRef frame(int index)
{
    return CGImages::drawWithWidth(64, 48, [index](CGContext& c) {
        // The colour repeats only after 35 frames (7 times 5), so the 24 frames used here all
        // differ and a mix-up would show.
        setFillColorWithRGBA(c, (index % 7) / 7.0, 0.5, 1 - (index % 5) / 5.0);
        fillRect(c, CGRectMake(0, 0, 64, 48));
        // The state is saved around the gradient, so that nothing it sets, such as a clip, affects
        // the later drawing.
        saveGState(c);
        drawVerticalGradient(c, CGGradients::gradientWithStartingColor(CGColors::red(), CGColors::blue()),
                             CGRectMake(8, 8, 20, 30));
        restoreGState(c);
        drawRadialGradient(c, CGGradients::gradientWithStartingColor(CGColors::white(), CGColors::black()),
                           CGPointMake(45, 24), 12);
        setStrokeColorWithRGBA(c, 0, 0, 0);
        setLineDash(c, 0, {3, 2}, 2);
        strokeRect(c, CGRectMake(2, 2, 60, 44));
    });
}

} // namespace

// The image writers run on several background queues at once, each with its own contexts,
// destinations and data.
TEST(ConcurrentDrawing, FramesAreDrawnAndWrittenOnManyThreadsAtOnce)
{
    const auto folder = freshFolder("concurrent");
    constexpr int kThreads = 4;
    constexpr int kFramesEach = 6;
    // Filled completely before the first thread starts and only read afterwards, so it needs no
    // lock.
    std::vector<CGImageRef> expected;
    for (int i = 0; i < kThreads * kFramesEach; ++i)
        expected.push_back(frame(i));

    // Atomic, because several threads may add to it at once.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < kFramesEach; ++k) {
                // Gives each thread its own range: thread 2 has frames 12 to 17. No two threads
                // write the same file.
                const int index = t * kFramesEach + k;
                const auto image = frame(index);
                if (!image || !samePixels(*image, *expected[std::size_t(index)]))
                    ++failures;
                // Cycles through the formats by frame number, so each thread writes every one of
                // the three twice.
                const ImageFormat format = ImageFormat(index % 3);
                const auto path = folder / ("frame-" + std::to_string(index) + dottedFileExtension(format));
                if (!writeAsFormat(*image, format, fileURL(path)))
                    ++failures;
                const auto read = CGImages::imageForURL(fileURL(path));
                // JPG loses detail, so only its size is compared; the other formats must return
                // the same pixels.
                if (!read || read->width() != 64 || read->height() != 48)
                    ++failures;
                else if (format != ImageFormat::JPG && !samePixels(*read, *image))
                    ++failures;
            }
        });
    // The threads hold references to local variables, so they must end before the results are read
    // and the test returns.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(fileNames(folder).size(), std::size_t(kThreads * kFramesEach));
}
