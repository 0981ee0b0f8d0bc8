/*
 * Draws contact sheets from fixture movies and checks them by reading the written image back pixel
 * by pixel. The fixture's pictures carry their own frame index, so a test can tell which frame
 * landed in which cell: frameInCell reads the index and middleFrame works out the expected one.
 * Sheet sizes and cell positions are computed by hand from cell size, spacing and header height,
 * so a change of those defaults in the task shows up here as wrong numbers. The later tests cover
 * refused settings, unreadable frames and a cancelled run.
 */
#include "OrbelGraphics/Colour/CGColor+Colour.h"
#include "OrbelMovieKit/Core/Sources/Task/ThumbnailsTask.h"
#include "tests/LibraryTasks/LibraryTasksTestSupport.h"
#include "tests/Support/FrameIndex.h"

#include <vector>

using namespace LibraryTasksTest;
using namespace TaskTest;
using S = TaskState;

namespace {

// Sets the whole movie as the clip range, because a task whose range is empty fails. Tests that
// need another range set it again afterwards.
std::shared_ptr<ThumbnailsTask> sheetTask(const MovieRef& movie, const fs::path& output)
{
    auto task = std::make_shared<ThumbnailsTask>(movie, OrbelTest::fileURL(output));
    task->setClipRange(movie->timeRange());
    return task;
}

// Takes one 8-bit part out of a packed pixel: for 0xffc82814 a shift of 16 gives 200, 8 gives 40
// and 0 gives 20.
int channel(std::uint32_t pixel, int shift)
{
    return int((pixel >> shift) & 0xff);
}

// A threshold and not equality with 255, because JPEG does not keep exact values. All three
// channels must pass, so a bright pure colour is not white.
bool isWhite(std::uint32_t pixel)
{
    return channel(pixel, 16) > 200 && channel(pixel, 8) > 200 && channel(pixel, 0) > 200;
}

// Leaves a wide gap to isWhite: a pixel with a channel from 40 to 200 is neither, so a false
// isWhite does not mean black.
bool isBlack(std::uint32_t pixel)
{
    return channel(pixel, 16) < 40 && channel(pixel, 8) < 40 && channel(pixel, 0) < 40;
}

// The frame index shown in the picture part of a cell (its frame, one pixel wide inside the
// cell, left out); -1 when none reads. `top` counts from the top of the sheet.
int frameInCell(const CGImage& sheet, std::size_t left, std::size_t top, std::size_t width, std::size_t height)
{
    // Copied row by row without gaps, so the row stride is the inner width times 4 bytes: a 320 x
    // 200 cell gives 318 x 198 pixels and a stride of 1272. Width and height must be above 2, as
    // the subtractions are unsigned.
    std::vector<std::uint32_t> pixels;
    for (std::size_t y = top + 1; y < top + height - 1; ++y)
        for (std::size_t x = left + 1; x < left + width - 1; ++x)
            pixels.push_back(sheet.pixel(x, y));
    return OrbelTest::frameIndexFromPixels(pixels.data(), width - 2, height - 2, (width - 2) * 4);
}

// Frame k of Index25 (25 fps) shown at the middle of slice i of n over the 5 s movie.
int middleFrame(int i, int n)
{
    // The middle lies at (2i + 1) / 2n of the movie's 125 frames, and the cast drops the fraction,
    // since a frame stays on screen until the next. For n = 12, slice 0 gives 5.2, so frame 5, and
    // slice 11 gives 119.8, so frame 119.
    return int((2 * i + 1) * 125 / (2 * n));
}

// Covers the full width of rows top to bottom - 1; each true test adds one to the count.
std::size_t whitePixelsInRows(const CGImage& image, std::size_t top, std::size_t bottom)
{
    std::size_t count = 0;
    for (std::size_t y = top; y < bottom; ++y)
        for (std::size_t x = 0; x < image.width(); ++x)
            count += isWhite(image.pixel(x, y));
    return count;
}

} // namespace

TEST(ThumbnailsTask, DefaultSheetShowsTwelveFramesInBorderedCells)
{
    const fs::path out = OrbelTest::freshFolder("out");
    const auto task = sheetTask(fixtureMovie(FixtureMovie::Index25), out / "sheet.jpg");
    EXPECT_EQ(task->rows(), 3);
    EXPECT_EQ(task->columns(), 4);
    EXPECT_EQ(task->taskName(), "Contact sheet");
    const auto delegate = std::make_shared<RecordingDelegate>();
    task->setDelegate(delegate);
    ASSERT_TRUE(runToTheEnd(task));
    EXPECT_EQ(task->state(), S::Succeeded) << task->errorLog();

    const auto sheet = readImage(out / "sheet.jpg");
    ASSERT_TRUE(sheet);
    // Four cells of 320 and five gaps of 2 make 1290; three cells of 200 and four gaps of 2 make
    // 608.
    ASSERT_EQ(sheet->width(), 1290u);
    ASSERT_EQ(sheet->height(), 608u);
    EXPECT_TRUE(isBlack(sheet->pixel(0, 0)));
    EXPECT_TRUE(isBlack(sheet->pixel(1289, 607)));
    for (int i = 0; i < 12; ++i) {
        const std::size_t column = std::size_t(i % 4), row = std::size_t(i / 4); // row 0 on top
        // Cells repeat every 322 and 202 pixels, one cell plus one gap, after a first gap of 2.
        // Cell 5 is in column 1 of row 1, at 324, 204.
        const std::size_t left = 2 + column * 322, top = 2 + row * 202;
        EXPECT_EQ(frameInCell(*sheet, left, top, 320, 200), middleFrame(i, 12)) << "cell " << i;
        // The white frame, centred on the cell's edge.
        EXPECT_TRUE(isWhite(sheet->pixel(left + 160, top))) << "cell " << i;
        EXPECT_TRUE(isWhite(sheet->pixel(left, top + 100))) << "cell " << i;
    }
    // 0.1 after the header, then i * 0.9 / 12 after each cell, then 1.
    std::vector<double> progress;
    for (const auto& event : delegate->events)
        if (event.isProgress)
            progress.push_back(event.progress);
    // One header step, twelve cells and the final 1 make 14. Entry 12 belongs to the last cell, i
    // = 11, and is 0.825.
    ASSERT_EQ(progress.size(), 14u);
    EXPECT_EQ(progress.front(), 0.1);
    EXPECT_DOUBLE_EQ(progress[12], 11 * 0.9 / 12);
    EXPECT_EQ(progress.back(), 1.0);
}

TEST(ThumbnailsTask, HeaderLinesSitAboveTheGridFirstOnTop)
{
    const fs::path out = OrbelTest::freshFolder("out");
    const auto task = sheetTask(fixtureMovie(FixtureMovie::Index25), out / "sheet.jpg");
    // The third line is far too wide for its box, which is what puts the check right of the boxes
    // to the test.
    task->setMetadatas({{"Title", "Index"}, {"Duration", "00:00:05"}, {"A very long line", std::string(300, 'W')}});
    ASSERT_TRUE(runToTheEnd(task));
    EXPECT_EQ(task->state(), S::Succeeded) << task->errorLog();
    const auto sheet = readImage(out / "sheet.jpg");
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->width(), 1290u);
    ASSERT_EQ(sheet->height(), 608u + 3 * 22);
    // Text in each of the three 22-pixel lines on top, none right of the 800-pixel boxes.
    for (std::size_t line = 0; line < 3; ++line)
        EXPECT_GT(whitePixelsInRows(*sheet, line * 22, line * 22 + 22), 30u) << "line " << line;
    // Looks through the 66 header rows only, starting at 812, a little past the width of the
    // boxes.
    std::size_t beyond = 0;
    for (std::size_t y = 0; y < 66; ++y)
        for (std::size_t x = 812; x < 1290; ++x)
            beyond += isWhite(sheet->pixel(x, y));
    EXPECT_EQ(beyond, 0u);
    // The grid below is the sheet's without header.
    EXPECT_EQ(frameInCell(*sheet, 2, 66 + 2, 320, 200), middleFrame(0, 12));
    // The last cell, column 3 of row 2, moved down by the 66 header pixels: its corner is at 968,
    // 472.
    EXPECT_EQ(frameInCell(*sheet, 2 + 3 * 322, 66 + 2 + 2 * 202, 320, 200), middleFrame(11, 12));
}

TEST(ThumbnailsTask, ClipRangeGridAndEditionAreFollowed)
{
    const fs::path out = OrbelTest::freshFolder("out");
    const auto movie = fixtureMovie(FixtureMovie::Index25);
    const auto task = sheetTask(movie, out / "sheet.jpg");
    task->setRows(1);
    task->setColumns(2);
    task->setThumbnailWidth(100);
    task->setThumbnailHeight(150);
    task->setSpacingWidth(4);
    task->setBackgroundColor(CGColors::white());
    task->setClipRange(CMTimeRangeMake(makeTime(2.0), makeTime(2.0))); // middles at 2.5 and 3.5 s
    task->setEdition(MovieEdition(Orientation::Right, false, false));
    ASSERT_TRUE(runToTheEnd(task));
    EXPECT_EQ(task->state(), S::Succeeded) << task->errorLog();
    const auto sheet = readImage(out / "sheet.jpg");
    ASSERT_TRUE(sheet);
    // Gaps lie on both sides of each cell, so two columns have three gaps, 212 pixels in all, and
    // one row has two, 158 in all.
    EXPECT_EQ(sheet->width(), 2 * 100 + 3 * 4u);
    EXPECT_EQ(sheet->height(), 150 + 2 * 4u);
    EXPECT_TRUE(isWhite(sheet->pixel(1, 1)));
    // The turned picture is stretched into the cell; it reads turned a quarter clockwise.
    std::vector<std::uint32_t> cell;
    // The cell's corner is at 4, 4. Leaving out its one-pixel frame gives 98 columns from 5 to 102
    // and 148 rows from 5 to 152.
    for (std::size_t y = 5; y < 153; ++y)
        for (std::size_t x = 5; x < 103; ++x)
            cell.push_back(sheet->pixel(x, y));
    // Read here without frameInCell, which passes no turn. The first middle, 2.5 s, is frame 62.5
    // at 25 fps, so 62 is showing.
    EXPECT_EQ(OrbelTest::frameIndexFromPixels(cell.data(), 98, 148, 98 * 4, 90), 62);
}

TEST(ThumbnailsTask, RefusedSettingsFailWithoutWriting)
{
    const fs::path out = OrbelTest::freshFolder("out");
    const fs::path movies = OrbelTest::freshFolder("movies");
    const fs::path movieFile = copiedFixture(FixtureMovie::Index25, movies, "Trip.mp4");
    const std::string movieBytes = OrbelTest::readFile(movieFile);
    const auto movie = Movie::movieWithFileURL(OrbelTest::fileURL(movieFile));
    struct Case {
        const char* what;
        std::function<void(ThumbnailsTask&)> change;
    };
    // Each entry spoils one setting of a task that is otherwise complete, so the failure can be
    // put down to that setting.
    const std::vector<Case> cases = {
        {"clip range left empty", [](ThumbnailsTask& t) { t.setClipRange(kCMTimeRangeZero); }},
        {"no location", [](ThumbnailsTask& t) { t.setExportURL(std::nullopt); }},
        {"the movie itself", [&](ThumbnailsTask& t) { t.setExportURL(movie->fileURL()); }},
        {"the movie through a link",
         [&](ThumbnailsTask& t) {
             // Made when the case runs, and it stays in the folder, which is why the listing at
             // the end expects link.jpg.
             fs::create_symlink(movieFile, out / "link.jpg");
             t.setExportURL(OrbelTest::fileURL(out / "link.jpg"));
         }},
        {"no rows", [](ThumbnailsTask& t) { t.setRows(0); }},
        {"no columns", [](ThumbnailsTask& t) { t.setColumns(0); }},
        {"width 5", [](ThumbnailsTask& t) { t.setThumbnailWidth(5); }},
        {"height 5", [](ThumbnailsTask& t) { t.setThumbnailHeight(5); }},
    };
    for (const Case& c : cases) {
        const auto task = sheetTask(movie, out / "sheet.jpg");
        c.change(*task);
        ASSERT_TRUE(runToTheEnd(task)) << c.what;
        EXPECT_EQ(task->state(), S::Failed) << c.what;
        EXPECT_EQ(task->errorLog(), "") << c.what;
    }
    const auto notPlayable = sheetTask(fixtureMovie(FixtureMovie::TextAsMov), out / "sheet.jpg");
    // A range of 1 s is given by hand, so an empty clip range cannot be the reason for this
    // failure.
    notPlayable->setClipRange(CMTimeRangeMake(kCMTimeZero, makeTime(1.0)));
    ASSERT_TRUE(runToTheEnd(notPlayable));
    EXPECT_EQ(notPlayable->state(), S::Failed);
    EXPECT_EQ(OrbelTest::fileNames(out), std::vector<std::string>{"link.jpg"});
    EXPECT_EQ(OrbelTest::readFile(movieFile), movieBytes);
}

TEST(ThumbnailsTask, AnUnreadableFrameLeavesItsCellEmptyAndTheSheetIsWritten)
{
    const fs::path out = OrbelTest::freshFolder("out");
    OrbelTest::writeFile(out / "sheet.jpg", "an older sheet");
    // The truncated movie's pictures end a little after 2 s: of the middles 0.5, 1.5, 2.5 and
    // 3.5 s the last two cannot be made.
    const auto task = sheetTask(fixtureMovie(FixtureMovie::Truncated), out / "sheet.jpg");
    // With the default four columns this gives four slices of 1 s each over the range set below.
    task->setRows(1);
    task->setClipRange(CMTimeRangeMake(kCMTimeZero, makeTime(4.0)));
    ASSERT_TRUE(runToTheEnd(task));
    // The state is Failed even though a sheet is written; the checks below show that it replaced
    // the older one.
    EXPECT_EQ(task->state(), S::Failed);
    // Searching backwards from position 0 can match only at the start of the log. The reason after
    // the colon is left open, and the second message must begin on a line of its own.
    EXPECT_EQ(task->errorLog().rfind("Cannot extract image at time 00:00:02:500 : ", 0), 0u) << task->errorLog();
    EXPECT_NE(task->errorLog().find("\nCannot extract image at time 00:00:03:500 : "), std::string::npos);
    const auto sheet = readImage(out / "sheet.jpg");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->height(), 204u);
    // At 25 fps the middle 0.5 s falls at 12.5, frame 12, and 1.5 s at 37.5, frame 37.
    EXPECT_EQ(frameInCell(*sheet, 2, 2, 320, 200), 12);
    EXPECT_EQ(frameInCell(*sheet, 2 + 322, 2, 320, 200), 37);
    // No picture and no frame in the last cell.
    EXPECT_TRUE(isBlack(sheet->pixel(2 + 3 * 322, 2)));
    EXPECT_TRUE(isBlack(sheet->pixel(2 + 3 * 322 + 160, 102)));
}

TEST(ThumbnailsTask, ACancelWritesTheCellsDrawnSoFar)
{
    const fs::path out = OrbelTest::freshFolder("out");
    const auto task = sheetTask(fixtureMovie(FixtureMovie::Index25), out / "sheet.jpg");
    // Stopped and cancelled at its first progress step (the header's).
    cancelAtFirstStep(task);
    // A failed ASSERT inside cancelAtFirstStep returns from that helper alone, so the test has to
    // stop itself here.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(task->state(), S::Cancelled);
    const auto sheet = readImage(out / "sheet.jpg");
    ASSERT_TRUE(sheet);
    // The sheet has its full height for three rows, although the run ended early.
    EXPECT_EQ(sheet->height(), 608u);
    // The last cell was never reached: background, no frame.
    EXPECT_TRUE(isBlack(sheet->pixel(2 + 3 * 322, 2 + 2 * 202)));
    // The centre of the last cell, where a drawn picture would show; the check above takes its
    // corner, where the white frame would be.
    EXPECT_TRUE(isBlack(sheet->pixel(2 + 3 * 322 + 160, 2 + 2 * 202 + 100)));
}
