/*
 * Turns pixels into a frame index by measuring the brightness of 48 grid cells, sorting them into
 * black and white and checking them against a fixed pattern before any bit counts. The public
 * overloads check their input and end in read(), which samples the cells through cellLevel() and
 * finds the data cells through dataCell(). A turned picture is never rotated: the sampling boxes
 * are turned instead, so the pixels stay untouched. Nothing is kept between calls.
 */
#include "tests/Support/FrameIndex.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace OrbelTest {
namespace {

constexpr int kColumns = 8;
constexpr int kRows = 6;
constexpr int kCells = kColumns * kRows;
// 22 pairs fill the 44 cells left beside the corners, and the largest index, 4194303, fits an int,
// which leaves -1 free for failure.
constexpr int kBits = 22;

struct Picture {
    const std::uint32_t* argb;
    std::size_t width;
    std::size_t height;
    // The distance between rows in 32-bit words, not bytes; it can exceed width when rows are
    // padded.
    std::size_t wordsPerRow;
};

// A rectangle in coordinates relative to the picture: 0 to 1 across and down.
struct Box {
    double left, top, right, bottom;
};

// Where part of the stored frame lands in a picture that shows it turned clockwise.
Box turnClockwise(const Box& box, int degrees)
{
    switch (degrees) {
    // The old bottom edge becomes the left one: the middle of cell 0, (0.031, 0.042) to (0.094,
    // 0.125), lands at (0.875, 0.031) to (0.958, 0.094), near the top right corner.
    case 90: return {1 - box.bottom, box.left, 1 - box.top, box.right};
    case 180: return {1 - box.right, 1 - box.bottom, 1 - box.left, 1 - box.top};
    case 270: return {box.top, 1 - box.right, box.bottom, 1 - box.left};
    default: return box;
    }
}

int luma(std::uint32_t argb)
{
    const int red = (argb >> 16) & 0xff;
    const int green = (argb >> 8) & 0xff;
    const int blue = argb & 0xff;
    // The weights add up to 1000, so the result stays within 0 to 255; alpha is ignored.
    return (299 * red + 587 * green + 114 * blue) / 1000;
}

std::size_t pixelFrom(double relative, std::size_t extent)
{
    const double scaled = std::floor(relative * static_cast<double>(extent));
    // Clamped to the last pixel, so extent must not be 0 or extent - 1 would wrap; validPicture()
    // sees to that.
    return static_cast<std::size_t>(std::clamp(scaled, 0.0, static_cast<double>(extent - 1)));
}

std::size_t pixelTo(double relative, std::size_t extent)
{
    // Rounds outwards, as pixelFrom() does, to an exclusive end. With a width of 24, column 1
    // spans 3.75 to 5.25 and so samples pixels 3, 4 and 5.
    const double scaled = std::ceil(relative * static_cast<double>(extent));
    return static_cast<std::size_t>(std::clamp(scaled, 1.0, static_cast<double>(extent)));
}

// The mean luma of the middle of a cell (half its width and height), away from the edges that
// compression and scaling blur.
double cellLevel(const Picture& picture, int column, int row, int clockwiseDegrees)
{
    const Box middle{(column + 0.25) / kColumns, (row + 0.25) / kRows, (column + 0.75) / kColumns,
                     (row + 0.75) / kRows};
    const Box shown = turnClockwise(middle, clockwiseDegrees);
    const std::size_t x0 = pixelFrom(shown.left, picture.width);
    const std::size_t y0 = pixelFrom(shown.top, picture.height);
    // At least one pixel in each direction keeps the divisor of the mean above zero.
    const std::size_t x1 = std::max(pixelTo(shown.right, picture.width), x0 + 1);
    const std::size_t y1 = std::max(pixelTo(shown.bottom, picture.height), y0 + 1);
    long long sum = 0;
    for (std::size_t y = y0; y < y1; ++y) {
        const std::uint32_t* row = picture.argb + y * picture.wordsPerRow;
        for (std::size_t x = x0; x < x1; ++x)
            sum += luma(row[x]);
    }
    return static_cast<double>(sum) / static_cast<double>((x1 - x0) * (y1 - y0));
}

// Cell number (reading order) of the j-th data cell: the corners are skipped.
int dataCell(int j)
{
    // The corners are cells 0, 7, 40 and 47: j = 5 gives 6 and j = 6 gives 8, j = 37 gives 39 and
    // j = 38 gives 41, and the last, j = 43, gives 46.
    return j + 1 + (j >= 6 ? 1 : 0) + (j >= 38 ? 1 : 0);
}

int read(const Picture& picture, int clockwiseDegrees)
{
    std::array<double, kCells> level{};
    for (int cell = 0; cell < kCells; ++cell)
        level[cell] = cellLevel(picture, cell % kColumns, cell / kColumns, clockwiseDegrees);

    const auto [darkest, brightest] = std::minmax_element(level.begin(), level.end());
    const double contrast = *brightest - *darkest;
    if (contrast < 48) // a plain or nearly plain picture: nothing drawn
        return -1;
    const double threshold = (*brightest + *darkest) / 2;
    // With levels 16 and 235 the threshold is 125.5 and the margin 54.75, so a cell between 70.75
    // and 180.25 rejects the picture.
    const double margin = contrast / 4;

    std::array<bool, kCells> white{};
    for (int cell = 0; cell < kCells; ++cell) {
        if (std::abs(level[cell] - threshold) < margin)
            return -1; // neither black nor white: not a cell of ours, or the wrong turn
        white[cell] = level[cell] > threshold;
    }
    // A wrong turn brings one of the black corners to cell 0 and fails here.
    if (!white[0] || white[kColumns - 1] || white[kCells - kColumns] || white[kCells - 1])
        return -1;

    int index = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        // Bit 0 sits in cells 1 and 2, so an odd index shows white then black there; two equal
        // cells cannot be a pair.
        const bool value = white[dataCell(2 * bit)];
        if (value == white[dataCell(2 * bit + 1)])
            return -1;
        if (value)
            index |= 1 << bit;
    }
    return index;
}

bool validTurn(int degrees)
{
    return degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270;
}

bool validPicture(const std::uint32_t* argb, std::size_t width, std::size_t height, std::size_t bytesPerRow)
{
    // Rows must be whole words apart and hold at least width pixels, since cellLevel() steps
    // through them by words.
    return argb && width > 0 && height > 0 && bytesPerRow % 4 == 0 && bytesPerRow / 4 >= width;
}

} // namespace

int frameIndexFromPixels(const std::uint32_t* argb, std::size_t width, std::size_t height, std::size_t bytesPerRow)
{
    return frameIndexFromPixels(argb, width, height, bytesPerRow, 0);
}

int frameIndexFromPixels(const std::uint32_t* argb, std::size_t width, std::size_t height, std::size_t bytesPerRow,
                         int clockwiseDegrees)
{
    if (!validPicture(argb, width, height, bytesPerRow) || !validTurn(clockwiseDegrees))
        return -1;
    return read({argb, width, height, bytesPerRow / 4}, clockwiseDegrees);
}

int frameIndexFromPixels(const CGImage& image, int clockwiseDegrees)
{
    return frameIndexFromPixels(image.pixels(), image.width(), image.height(), image.bytesPerRow(), clockwiseDegrees);
}

int frameIndexFromPixels(const CGImageRef& image, int clockwiseDegrees)
{
    return image ? frameIndexFromPixels(*image, clockwiseDegrees) : -1;
}

FrameIndexReading frameIndexInAnyOrientation(const std::uint32_t* argb, std::size_t width, std::size_t height,
                                             std::size_t bytesPerRow)
{
    if (!validPicture(argb, width, height, bytesPerRow))
        return {};
    for (const int degrees : {0, 90, 180, 270}) {
        const int index = read({argb, width, height, bytesPerRow / 4}, degrees);
        if (index >= 0)
            return {index, degrees};
    }
    return {};
}

FrameIndexReading frameIndexInAnyOrientation(const CGImageRef& image)
{
    if (!image)
        return {};
    return frameIndexInAnyOrientation(image->pixels(), image->width(), image->height(), image->bytesPerRow());
}

} // namespace OrbelTest
