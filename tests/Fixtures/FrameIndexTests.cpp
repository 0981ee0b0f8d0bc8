/*
 * Tests the frame index reader on pictures drawn in memory, without ffmpeg or any movie.
 * drawIndex() paints an index as a grid of black and white cells, turn() rotates the result as a
 * player would show it, and paintCell() spoils single cells. The pixels then go to the reader,
 * which must return the index at the right turn and -1 for everything else. Both sides have to
 * agree on the layout in cellIsWhite(), so a change to the drawing has to be made there as well.
 */
#include "tests/Support/FrameIndex.h"

#include <gtest/gtest.h>

#include <random>

using namespace OrbelTest;

namespace {

// The top byte is ff in all colours used here; the three bytes below it hold the colour itself.
constexpr std::uint32_t kBlack = 0xff000000u;
constexpr std::uint32_t kWhite = 0xffffffffu;

struct Picture {
    std::size_t width = 0;
    std::size_t height = 0;
    // Row after row without padding, width * height in all; at() and read() both count on that.
    std::vector<std::uint32_t> pixels;

    std::uint32_t& at(std::size_t x, std::size_t y) { return pixels[y * width + x]; }
    int read(int turn = 0) const { return frameIndexFromPixels(pixels.data(), width, height, width * 4, turn); }
};

// Whether cell `cell` (reading order in the 8 by 6 grid) is white for `index`: the top-left corner
// white, the other corners black, then pairs (bit, inverted bit) from the least significant bit.
bool cellIsWhite(int index, int cell)
{
    if (cell == 0)
        return true;
    if (cell == 7 || cell == 40 || cell == 47)
        return false;
    // Numbers the 44 cells between the corners from 0 to 43 by taking off one for each corner
    // already passed: cell 6 gives 5, cell 8 gives 6 and cell 46 gives 43. Two cells to a bit make
    // 22 bits, so the largest index is (1 << 22) - 1.
    const int j = cell - 1 - (cell >= 8) - (cell >= 41);
    const bool bit = (index >> (j / 2)) & 1;
    // Even cells show the bit and odd ones its inverse. For index 300, whose bit 1 is 0, cell 3 is
    // black and cell 4 white.
    return (j % 2) ? !bit : bit;
}

Picture drawIndex(int index, std::size_t width, std::size_t height, std::uint32_t black = kBlack,
                  std::uint32_t white = kWhite)
{
    Picture picture{width, height, std::vector<std::uint32_t>(width * height)};
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            // Multiplying before dividing spreads the remainder over the grid. At a width of 161,
            // pixel 20 gives 160 / 161 = 0 and pixel 21 gives 168 / 161 = 1, so the first cell is
            // 21 pixels wide and no pixel falls outside the 8 columns.
            const int cell = static_cast<int>(y * 6 / height) * 8 + static_cast<int>(x * 8 / width);
            picture.at(x, y) = cellIsWhite(index, cell) ? white : black;
        }
    }
    return picture;
}

// The picture as shown after a clockwise turn.
Picture turn(const Picture& source, int clockwiseDegrees)
{
    const bool sideways = clockwiseDegrees == 90 || clockwiseDegrees == 270;
    Picture turned{sideways ? source.height : source.width, sideways ? source.width : source.height, {}};
    turned.pixels.resize(source.pixels.size());
    for (std::size_t y = 0; y < turned.height; ++y) {
        for (std::size_t x = 0; x < turned.width; ++x) {
            // Works backwards, asking for each shown pixel where it came from, so none is left
            // unfilled. At 90 degrees the shown top left corner comes from the source's bottom
            // left one. With 0 the picture is copied unchanged.
            std::size_t sx = x, sy = y;
            if (clockwiseDegrees == 90) {
                sx = y;
                sy = source.height - 1 - x;
            } else if (clockwiseDegrees == 180) {
                sx = source.width - 1 - x;
                sy = source.height - 1 - y;
            } else if (clockwiseDegrees == 270) {
                sx = source.width - 1 - y;
                sy = x;
            }
            turned.at(x, y) = source.pixels[sy * source.width + sx];
        }
    }
    return turned;
}

// Fills one cell (of the unturned grid) with a colour.
void paintCell(Picture& picture, int cell, std::uint32_t colour)
{
    // In a picture of 64 by 48, cell 20 is column 4 of row 2 and covers x 32 to 39 and y 16 to 23.
    // The edges match those of drawIndex() exactly when the width divides by 8 and the height by
    // 6.
    const std::size_t column = static_cast<std::size_t>(cell % 8), row = static_cast<std::size_t>(cell / 8);
    for (std::size_t y = row * picture.height / 6; y < (row + 1) * picture.height / 6; ++y)
        for (std::size_t x = column * picture.width / 8; x < (column + 1) * picture.width / 8; ++x)
            picture.at(x, y) = colour;
}

} // namespace

struct Drawn {
    int index;
    // The size after the turn, as the reader gets it.
    std::size_t width;
    std::size_t height;
    int clockwiseDegrees;
};

void PrintTo(const Drawn& drawn, std::ostream* out)
{
    *out << drawn.index << " in " << drawn.width << "x" << drawn.height << " turned " << drawn.clockwiseDegrees;
}

class DrawnIndex : public ::testing::TestWithParam<Drawn> {};

// The values include no bit set, all 22 set and, with 0x2aaaaa, every second one. 161 by 91
// divides evenly by neither 8 nor 6, and 24 by 18 leaves just 3 by 3 pixels to a cell.
INSTANTIATE_TEST_SUITE_P(FrameIndex, DrawnIndex,
                         ::testing::Values(Drawn{0, 320, 240, 0}, Drawn{1, 80, 60, 0}, Drawn{77, 320, 240, 180},
                                           Drawn{149, 240, 320, 90}, Drawn{5, 60, 80, 270},
                                           Drawn{(1 << 22) - 1, 161, 91, 0}, Drawn{0x2aaaaa, 161, 91, 90},
                                           Drawn{37, 24, 18, 0}, Drawn{38, 18, 24, 270}, Drawn{123456, 1920, 1080, 0}));

TEST_P(DrawnIndex, ReadsAtItsOwnTurnOnly)
{
    const auto [index, width, height, degrees] = GetParam();
    const bool sideways = degrees == 90 || degrees == 270;
    // Drawn with the sides swapped for a quarter turn, so that the turned picture has the wanted
    // size: 240 by 320 at 90 degrees starts as 320 by 240.
    const Picture shown = turn(drawIndex(index, sideways ? height : width, sideways ? width : height), degrees);
    ASSERT_EQ(shown.width, width);
    for (const int tried : {0, 90, 180, 270})
        EXPECT_EQ(shown.read(tried), tried == degrees ? index : -1) << tried << " degrees";
    const auto reading = frameIndexInAnyOrientation(shown.pixels.data(), width, height, width * 4);
    EXPECT_EQ(reading.frameIndex, index);
    EXPECT_EQ(reading.clockwiseDegrees, degrees);

    // The versions that take an image must agree with the one for raw pixels. The null check is an
    // ASSERT because *image is used below.
    const auto image = CGImage::create(width, height, shown.pixels);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(frameIndexFromPixels(image, degrees), index);
    EXPECT_EQ(frameIndexFromPixels(*image, degrees), index);
    EXPECT_EQ(frameIndexInAnyOrientation(image).frameIndex, index);
}

TEST(FrameIndex, ReadsDullLevelsAndPaddedRows)
{
    // Limited-range levels shown without expansion, on a tinted picture.
    EXPECT_EQ(drawIndex(1234, 320, 240, 0xff101410u, 0xffe0ebe0u).read(), 1234);

    // Rows wider than the picture, the padding full of noise-like values.
    const Picture tight = drawIndex(4321, 100, 75);
    const std::size_t stride = 103;
    std::vector<std::uint32_t> padded(stride * tight.height, 0xff123456u);
    for (std::size_t y = 0; y < tight.height; ++y)
        std::copy_n(tight.pixels.begin() + static_cast<std::ptrdiff_t>(y * tight.width), tight.width,
                    padded.begin() + static_cast<std::ptrdiff_t>(y * stride));
    // The row length counts bytes: 103 * 4 = 412, of which 400 belong to the picture. Taking the
    // width for the row length would shift each row by three more pixels.
    EXPECT_EQ(frameIndexFromPixels(padded.data(), tight.width, tight.height, stride * 4), 4321);
}

TEST(FrameIndex, RefusesPicturesItCannotRead)
{
    const Picture good = drawIndex(9, 64, 48);
    // Proves that the picture itself is readable, so each refusal below is due to the one argument
    // that was changed.
    ASSERT_EQ(good.read(), 9);
    EXPECT_EQ(frameIndexFromPixels(nullptr, 64, 48, 256), -1);
    EXPECT_EQ(frameIndexFromPixels(good.pixels.data(), 0, 48, 256), -1);
    EXPECT_EQ(frameIndexFromPixels(good.pixels.data(), 64, 0, 256), -1);
    // 64 pixels need 256 bytes, and 252 hold 63. The 258 of the next check are enough but do not
    // divide by 4.
    EXPECT_EQ(frameIndexFromPixels(good.pixels.data(), 64, 48, 252), -1) << "rows shorter than the width";
    EXPECT_EQ(frameIndexFromPixels(good.pixels.data(), 64, 48, 258), -1) << "rows not made of whole pixels";
    // Angles are not reduced to a full circle: 360 and 450 are refused although they would amount
    // to 0 and 90.
    for (const int degrees : {-90, 45, 360, 450})
        EXPECT_EQ(good.read(degrees), -1) << degrees;
    EXPECT_EQ(frameIndexFromPixels(CGImageRef()), -1);
    EXPECT_EQ(frameIndexInAnyOrientation(CGImageRef()).frameIndex, -1);
    EXPECT_EQ(frameIndexInAnyOrientation(nullptr, 64, 48, 256).frameIndex, -1);
}

TEST(FrameIndex, AnswersNoIndexForPicturesThatAreNotFrames)
{
    struct Case {
        const char* name;
        Picture picture;
    };
    std::vector<Case> cases;
    cases.push_back({"black", Picture{64, 48, std::vector<std::uint32_t>(64 * 48, kBlack)}});
    cases.push_back({"white", Picture{64, 48, std::vector<std::uint32_t>(64 * 48, kWhite)}});
    cases.push_back({"grey", Picture{64, 48, std::vector<std::uint32_t>(64 * 48, 0xff808080u)}});
    // 256 columns, so that every grey level from black to white occurs once in each row.
    Picture gradient{256, 48, std::vector<std::uint32_t>(256 * 48)};
    for (std::size_t y = 0; y < 48; ++y)
        for (std::uint32_t x = 0; x < 256; ++x)
            gradient.at(x, y) = 0xff000000u | x << 16 | x << 8 | x;
    cases.push_back({"gradient", gradient});
    Picture noise{64, 48, std::vector<std::uint32_t>(64 * 48)};
    // The fixed seed gives the same noise in every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (auto& pixel : noise.pixels)
        pixel = 0xff000000u | (random() & 0xffffffu);
    cases.push_back({"noise", noise});

    Picture flippedBit = drawIndex(300, 64, 48);
    paintCell(flippedBit, 3, kWhite); // cell 3 holds bit 1, cell 4 its inverse: now both white
    paintCell(flippedBit, 4, kWhite);
    cases.push_back({"pair that disagrees", flippedBit});
    Picture greyCell = drawIndex(300, 64, 48);
    // Cell 20 is number 18 among the data cells and shows bit 9, away from the corners, so the
    // corner check alone would not notice it.
    paintCell(greyCell, 20, 0xff808080u);
    cases.push_back({"cell neither black nor white", greyCell});
    Picture noMarker = drawIndex(300, 64, 48);
    paintCell(noMarker, 0, kBlack);
    cases.push_back({"start marker missing", noMarker});
    Picture twoMarkers = drawIndex(300, 64, 48);
    paintCell(twoMarkers, 47, kWhite);
    cases.push_back({"two white corners", twoMarkers});
    // In a negative both cells of each pair swap, so the pairs still fit together. The corners
    // give it away: one black and three white.
    Picture inverted = drawIndex(300, 64, 48);
    for (auto& pixel : inverted.pixels)
        pixel = pixel == kWhite ? kBlack : kWhite;
    cases.push_back({"negative", inverted});

    for (const auto& [name, picture] : cases) {
        // Tried in every turn, since a damaged picture must not become readable by being looked at
        // sideways either.
        const auto reading =
            frameIndexInAnyOrientation(picture.pixels.data(), picture.width, picture.height, picture.width * 4);
        EXPECT_EQ(reading.frameIndex, -1) << name << " read at " << reading.clockwiseDegrees << " degrees";
    }
}
