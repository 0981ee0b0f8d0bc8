/*
 * Makes flip-books from fixture movies with FlipbookTask, then reads the PDFs back with the
 * poppler command line tools: page count, page text, and pages rendered to pixels. At one pixel
 * per point, the task's cell geometry can be compared with the rendered ink directly, once y is
 * turned over: the task counts y up from the page's foot, the pixels down from its top. Which
 * movie frame a cell shows is decoded from the picture itself. Rendering leaves a PNG beside the
 * book, so tests that compare the folder's listing do not render.
 */
#include "OrbelMovieKit/Core/Sources/Task/FlipbookTask.h"
#include "tests/LibraryTasks/LibraryTasksTestSupport.h"
#include "tests/Support/FrameIndex.h"

#include <regex>
#include <sstream>

using namespace LibraryTasksTest;
using namespace TaskTest;
using S = TaskState;

namespace {

// The splitter decides which times become cells, so a frame count of 0 gives a task with nothing
// to draw until a test sets another splitter.
std::shared_ptr<FlipbookTask> bookTask(const MovieRef& movie, const fs::path& output, NSInteger frames)
{
    auto task = std::make_shared<FlipbookTask>(movie, OrbelTest::fileURL(output));
    task->setSplitter(framesOver(*movie, frames));
    return task;
}

// Gives -1 when pdfinfo reports no page count, as for a file that is not a PDF, so a comparison
// with a real count fails instead of throwing.
int pageCount(const fs::path& pdf)
{
    const std::string info = outputOf({"pdfinfo", pdf.string()});
    std::smatch match;
    return std::regex_search(info, match, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(match[1]) : -1;
}

std::string pageText(const fs::path& pdf, int page)
{
    return outputOf(
        {"pdftotext", "-layout", "-f", std::to_string(page), "-l", std::to_string(page), pdf.string(), "-"});
}

// Throws on a word that does not start with a number, so stray text on a page fails the test as
// well.
std::vector<int> numbersIn(const std::string& text)
{
    std::vector<int> numbers;
    std::istringstream words(text);
    for (std::string word; words >> word;)
        numbers.push_back(std::stoi(word));
    return numbers;
}

// The page rendered at 72 dots per inch: one pixel per point, 612 by 792, y down.
CGImageRef renderedPage(const fs::path& pdf, int page)
{
    const fs::path stem = pdf.parent_path() / ("page" + std::to_string(page));
    // With -singlefile pdftoppm adds no page number to the stem, so the result is exactly
    // stem.png, the name read below. It lies in the PDF's own folder.
    outputOf({"pdftoppm", "-png", "-r", "72", "-singlefile", "-f", std::to_string(page), "-l", std::to_string(page),
              pdf.string(), stem.string()});
    return readImage(stem.string() + ".png");
}

bool isDark(std::uint32_t pixel)
{
    return ((pixel >> 16) & 0xff) < 100 && ((pixel >> 8) & 0xff) < 100 && (pixel & 0xff) < 100;
}

// The bounding box (y down) of what is not white inside a region of the page.
CGRect inkBox(const CGImage& page, CGRect region)
{
    // The box starts inside out, and the first inked pixel sets all four sides. A left side still
    // at SIZE_MAX therefore means that no ink was found.
    std::size_t left = SIZE_MAX, right = 0, top = SIZE_MAX, bottom = 0;
    for (auto y = std::size_t(region.origin.y); y < std::size_t(region.origin.y + region.size.height); ++y)
        for (auto x = std::size_t(region.origin.x); x < std::size_t(region.origin.x + region.size.width); ++x) {
            const std::uint32_t p = page.pixel(x, y);
            if (((p >> 16) & 0xff) > 230 && ((p >> 8) & 0xff) > 230 && (p & 0xff) > 230)
                continue;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    if (left == SIZE_MAX)
        return CGRectZero;
    // The right and bottom pixels belong to the box, hence the + 1. The result is in page
    // coordinates, not relative to the region.
    return CGRectMake(CGFloat(left), CGFloat(top), CGFloat(right - left + 1), CGFloat(bottom - top + 1));
}

// Reads the movie frame's index from the picture in a box (y down). Two pixels are dropped on each
// side, because the edges are blended with the paper: a 92 by 69 box is read as 88 by 65 from 2
// pixels in. The box must be more than 4 pixels wide and high, or the unsigned sizes wrap around.
int frameIn(const CGImage& page, CGRect box)
{
    std::vector<std::uint32_t> pixels;
    const auto x0 = std::size_t(box.origin.x) + 2, y0 = std::size_t(box.origin.y) + 2;
    const auto w = std::size_t(box.size.width) - 4, h = std::size_t(box.size.height) - 4;
    for (std::size_t y = y0; y < y0 + h; ++y)
        for (std::size_t x = x0; x < x0 + w; ++x)
            pixels.push_back(page.pixel(x, y));
    return OrbelTest::frameIndexFromPixels(pixels.data(), w, h, w * 4);
}

} // namespace

TEST(FlipbookTask, FortyFramesMakeThreePagesOfNumberedCells)
{
    const fs::path out = OrbelTest::freshFolder("out");
    const auto movie = fixtureMovie(FixtureMovie::Index25);
    const auto task = bookTask(movie, out / "book.pdf", 40);
    EXPECT_EQ(task->taskName(), "Flip-book");
    const CGRect cell = task->cellRectForIndex(0, FlipbookTask::sheetRect());
    // Three columns of 196 with gaps of 2 and margins of 10 fill the 612 points across; six rows
    // of 127 fill the 792 down. The first cell is at the top: 655 + 127 = 782, 10 below the page's
    // top edge.
    EXPECT_EQ(cell, CGRectMake(10, 655, 196, 127));
    // The cell less 2 points all round is 192 by 123; the binding takes 100 of the width and
    // leaves 92 for the picture.
    EXPECT_EQ(task->pictureAreaForCell(cell), CGRectMake(12, 657, 92, 123));
    ASSERT_TRUE(runToTheEnd(task));
    EXPECT_EQ(task->state(), S::Succeeded) << task->errorLog();
    EXPECT_EQ(task->progress(), 1.0);

    const fs::path book = out / "book.pdf";
    EXPECT_EQ(pageCount(book), 3);
    EXPECT_NE(outputOf({"pdfinfo", book.string()}).find("612 x 792 pts"), std::string::npos);
    std::vector<int> expected;
    for (int n = 37; n <= 40; ++n)
        expected.push_back(n);
    // Two full pages of 18 hold 36 frames, which leaves 37 to 40 for the third.
    EXPECT_EQ(numbersIn(pageText(book, 3)), expected);
    std::vector<int> first = numbersIn(pageText(book, 1));
    ASSERT_EQ(first.size(), 18u);
    EXPECT_EQ(first.front(), 1);
    EXPECT_EQ(first.back(), 18);

    // Frame 1 (the middle of the first of 40 slices, 0.0625 s) fitted in the left 92 points of
    // the top-left cell, centred: 92 by 69 from y 684 up (y down: 39 to 108).
    const auto page = renderedPage(book, 1);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->width(), 612u);
    // Starting at x 30 and y 20 keeps the cell's outline and its number out of the box. The left
    // part of the picture is cut off too, so only the vertical position and height are compared.
    const CGRect picture = inkBox(*page, CGRectMake(30, 20, 90, 100));
    EXPECT_NEAR(picture.origin.y, 39, 1.5);
    EXPECT_NEAR(picture.size.height, 69, 2);
    EXPECT_EQ(frameIn(*page, CGRectMake(12, 39, 92, 69)), 1);
    // The third page: frames 37 to 40 in its top row and the first cell of the second row.
    const auto last = renderedPage(book, 3);
    ASSERT_TRUE(last);
    // The middle of slice k, counted from 0, of 40 is (2k + 1) / 80 of the 125 frames. The second
    // cell has k = 37: 75 * 125 / 80 = 117.2, so frame 117. The fourth, one row of 129 points
    // further down, has k = 39 and shows frame 123.
    EXPECT_EQ(frameIn(*last, CGRectMake(12 + 198, 39, 92, 69)), int((2 * 37 + 1) * 125 / 80));
    EXPECT_EQ(frameIn(*last, CGRectMake(12, 39 + 129, 92, 69)), int((2 * 39 + 1) * 125 / 80));
    // The cell after the last frame stays blank.
    EXPECT_EQ(inkBox(*last, CGRectMake(12 + 198, 39 + 129 + 10, 92, 60)).size.width, 0);
}

TEST(FlipbookTask, BindingOnTheLeftAndTurnedPictures)
{
    const fs::path out = OrbelTest::freshFolder("out");
    struct Case {
        FixtureMovie fixture;
        HorizontalOrientation binding;
        MovieEdition edition;
        CGRect expected; // the picture, y down
    };
    // Turns the 320 by 240 picture into a portrait one, so this case expects the same box as the
    // phone movie.
    const MovieEdition quarter(Orientation::Right, false, false);
    const std::vector<Case> cases = {
        {FixtureMovie::Index25, HorizontalOrientation::Left, MovieEdition::identity, CGRectMake(112, 39, 92, 69)},
        // Upright as shown (a portrait phone movie), then as edited: 240 by 320 fitted in 92 by 123.
        {FixtureMovie::Rotated90, HorizontalOrientation::Right, MovieEdition::identity,
         CGRectMake(12, 12.5, 92, 122.7)},
        {FixtureMovie::Index25, HorizontalOrientation::Right, quarter, CGRectMake(12, 12.5, 92, 122.7)},
    };
    for (const Case& c : cases) {
        const auto task = bookTask(fixtureMovie(c.fixture), out / "book.pdf", 3);
        task->setBindingPosition(c.binding);
        task->setEdition(c.edition);
        ASSERT_TRUE(runToTheEnd(task));
        EXPECT_EQ(task->state(), S::Succeeded) << task->errorLog();
        const auto page = renderedPage(out / "book.pdf", 1);
        ASSERT_TRUE(page);
        // Inside the top-left cell's outline (x 10 to 206, y 10 to 137), in bands that miss the
        // number.
        const CGRect across = inkBox(*page, CGRectMake(11, 60, 194, 40));
        // A band 40 wide around the picture's middle, starting at y 28 to pass below the number.
        const CGFloat middle = c.expected.origin.x + c.expected.size.width / 2;
        const CGRect down = inkBox(*page, CGRectMake(middle - 20, 28, 40, 108));
        EXPECT_NEAR(across.origin.x, c.expected.origin.x, 1.5) << OrbelTest::fixtureName(c.fixture);
        EXPECT_NEAR(across.size.width, c.expected.size.width, 2) << OrbelTest::fixtureName(c.fixture);
        // Only a landscape picture, with its top at 39, lies wholly inside the band. A portrait
        // one starts at 12.5, above it, so its top and height cannot be measured there.
        if (c.expected.origin.y > 28) {
            EXPECT_NEAR(down.origin.y, c.expected.origin.y, 1.5) << OrbelTest::fixtureName(c.fixture);
            EXPECT_NEAR(down.size.height, c.expected.size.height, 2) << OrbelTest::fixtureName(c.fixture);
        } else {
            // Portrait, reaching the top of its area (over the number): it reads turned a
            // quarter clockwise.
            std::vector<std::uint32_t> pixels;
            for (std::size_t y = 16; y < 132; ++y)
                for (std::size_t x = 14; x < 102; ++x)
                    pixels.push_back(page->pixel(x, y));
            const auto reading = OrbelTest::frameIndexInAnyOrientation(pixels.data(), 88, 116, 88 * 4);
            // With three frames the first cell shows the middle of the first third: 125 / 6 =
            // 20.8, so frame 20.
            EXPECT_EQ(reading.frameIndex, 125 / 6) << OrbelTest::fixtureName(c.fixture);
            EXPECT_EQ(reading.clockwiseDegrees, 90) << OrbelTest::fixtureName(c.fixture);
        }
        if (c.binding == HorizontalOrientation::Left) {
            // Numbers right-aligned against the cell's right edge; nothing in the binding strip
            // below them.
            const CGRect number = inkBox(*page, CGRectMake(150, 12, 54, 14));
            // The cell's outline is at x 206 and the region ends at 204, so ink beyond 195 means
            // the number sits against the right edge.
            EXPECT_GT(number.origin.x + number.size.width, 195);
            // With the binding on the left the picture starts at 112, so x 14 to 109 should be
            // bare paper.
            EXPECT_EQ(inkBox(*page, CGRectMake(14, 30, 95, 90)).size.width, 0);
        }
    }
}

TEST(FlipbookTask, RefusedSettingsFailWithoutWriting)
{
    const fs::path out = OrbelTest::freshFolder("out");
    const auto movie = fixtureMovie(FixtureMovie::Index25);
    struct Case {
        const char* what;
        std::function<void(FlipbookTask&)> change;
    };
    // Each change spoils one setting of an otherwise valid task. A binding of 192 uses up the
    // cell's 196 less 2 points on either side, leaving no width for the picture.
    const std::vector<Case> cases = {
        {"no location", [](FlipbookTask& t) { t.setExportURL(std::nullopt); }},
        {"the movie itself", [&](FlipbookTask& t) { t.setExportURL(movie->fileURL()); }},
        {"no rows", [](FlipbookTask& t) { t.setRows(0); }},
        {"negative columns", [](FlipbookTask& t) { t.setColumns(-1); }},
        {"a binding as wide as the cell", [](FlipbookTask& t) { t.setBindingWidth(192); }},
    };
    for (const Case& c : cases) {
        const auto task = bookTask(movie, out / "book.pdf", 4);
        c.change(*task);
        ASSERT_TRUE(runToTheEnd(task)) << c.what;
        EXPECT_EQ(task->state(), S::Failed) << c.what;
        // These refusals are silent, unlike an empty splitter, which logs a line.
        EXPECT_EQ(task->errorLog(), "") << c.what;
    }
    EXPECT_TRUE(OrbelTest::fileNames(out).empty());
}

TEST(FlipbookTask, AnUnreadableFrameKeepsItsOutlineAndNumber)
{
    const fs::path out = OrbelTest::freshFolder("out");
    const auto task = bookTask(fixtureMovie(FixtureMovie::Truncated), out / "book.pdf", 0);
    TimeSplitter splitter;
    splitter.setTimeRange(CMTimeRangeMake(kCMTimeZero, makeTime(4.0)));
    splitter.setGrabsNumber(2); // 1 s, and 3 s past the pictures' end
    task->setSplitter(splitter);
    ASSERT_TRUE(runToTheEnd(task));
    EXPECT_EQ(task->state(), S::Failed);
    const std::string log = task->errorLog();
    // Searching backwards from position 0 can match only at the start, so this tests the log's
    // beginning and leaves the reason after the colon open.
    EXPECT_EQ(log.rfind("Cannot extract image at time 00:00:03:000 : ", 0), 0u) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    // The task has failed, yet the book is written and both cells are numbered.
    EXPECT_EQ(numbersIn(pageText(out / "book.pdf", 1)), (std::vector<int>{1, 2}));
    const auto page = renderedPage(out / "book.pdf", 1);
    ASSERT_TRUE(page);
    // The grab at 1 s, at 25 frames a second, is frame 25.
    EXPECT_EQ(frameIn(*page, CGRectMake(12, 39, 92, 69)), 25);
    EXPECT_EQ(inkBox(*page, CGRectMake(12 + 198, 30, 92, 90)).size.width, 0);
    // A point on the top line of the second cell, 50 points in from its left edge at 208.
    EXPECT_TRUE(isDark(page->pixel(10 + 198 + 50, 10))); // the second cell's outline
}

TEST(FlipbookTask, ACancelCompletesTheBookWithThePagesBegun)
{
    const fs::path out = OrbelTest::freshFolder("out");
    OrbelTest::writeFile(out / "book.pdf", "an older book");
    const auto task = bookTask(fixtureMovie(FixtureMovie::Index25), out / "book.pdf", 120);
    // Four cells a page would spread the 120 frames over 30 pages; fewer than 30 below shows that
    // the cancel cut the book short.
    task->setRows(2);
    task->setColumns(2);
    task->setBindingWidth(10);
    // Stopped and cancelled at its first progress step.
    cancelAtFirstStep(task);
    // A fatal assertion inside a helper returns only from the helper, so the test has to stop
    // itself here.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(task->state(), S::Cancelled);
    // The older book's text is not a PDF and would count as -1, so at least one page also proves
    // that the file was replaced. A cancelled movie export, by contrast, keeps the old file.
    const int pages = pageCount(out / "book.pdf");
    EXPECT_GE(pages, 1);
    EXPECT_LT(pages, 30);
    EXPECT_EQ(OrbelTest::fileNames(out), std::vector<std::string>{"book.pdf"});
}

TEST(FlipbookTask, AnEmptySplitterWritesNoDocumentAndSaysSo)
{
    const fs::path out = OrbelTest::freshFolder("out");
    const auto task = bookTask(fixtureMovie(FixtureMovie::Index25), out / "book.pdf", 0);
    ASSERT_TRUE(runToTheEnd(task));
    // Progress still reaches 1.0 with no frames to draw; the failure shows only in the state and
    // the log.
    EXPECT_EQ(task->progress(), 1.0);
    EXPECT_EQ(task->state(), S::Failed);
    EXPECT_EQ(task->errorLog(),
              "Cannot write PDF document at URL " + OrbelTest::fileURL(out / "book.pdf").absoluteString() + "\n");
    EXPECT_TRUE(OrbelTest::fileNames(out).empty());
}
