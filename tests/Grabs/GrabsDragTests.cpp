// Grabs dragged out of a document's strip onto a Qt drop target of this process: what the
// target reads from the drag the way a desktop program does (its file URLs, the PNG data of a
// single grab), and the picture the drag shows under the pointer.

#include "tests/Document/DocumentTestSupport.h"
#include "tests/Grabs/GrabsTestSupport.h"

#include "Kadrix/Core/Sources/Document/GrabsView.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Proxy.h"
#include "OrbelMovieKit/Core/Sources/Movie/MovieThumbnailer.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSFilePromiseDrag.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Foundation/NSMutableIndexSet.h"
#include "Platform/ImageIO/CGImageSource.h"
#include "tests/Support/FrameIndex.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QWidget>

#include <cmath>
#include <cstring>
#include <span>

using OrbelTest::FixtureMovie;
namespace fs = std::filesystem;

namespace {

// The local files of a "text/uri-list", as a file manager reads them: each location's path
// percent-decoded to bytes (a Linux name need not be UTF-8, so not through Qt's text).
std::vector<fs::path> localFilesOfURIList(const QByteArray& list)
{
    std::vector<fs::path> files;
    for (QByteArray line : list.split('\n')) {
        // The lines of this format end in CR LF; splitting at the LF leaves the CR, which would
        // otherwise become the last byte of the file name.
        line = line.trimmed();
        // Passes over comment lines, the empty piece behind the last line break and locations that
        // are not local files.
        if (!line.startsWith("file://"))
            continue;
        files.emplace_back(QByteArray::fromPercentEncoding(line.mid(7)).toStdString());
    }
    return files;
}

// A window that takes drops as a file manager does: it copies the dropped files into its own
// folder while the drop lasts, and keeps the PNG data when the drag offers it.
class DropTarget : public QWidget {
public:
    explicit DropTarget(fs::path folder) : m_folder(std::move(folder))
    {
        setAcceptDrops(true);
        resize(200, 200);
        // Copying a file does not make its folder, so the folder must be there before the first
        // drop.
        fs::create_directories(m_folder);
    }

    // The formats, the list, the copies and the PNG data describe the last drop only; dropEvent
    // replaces them each time.
    QStringList formats;
    QByteArray uriList;
    std::vector<fs::path> copies;
    QByteArray png;
    // Counts on over the target's whole life and is put before each copy's name. Two drops of
    // files with the same name thus give "1-a.png" and "2-a.png", where copy_file would refuse to
    // write over the first copy.
    int drops = 0;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->mimeData()->hasUrls() || event->mimeData()->hasFormat("image/png"))
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override
    {
        ++drops;
        const QMimeData* data = event->mimeData();
        formats = data->formats();
        copies.clear();
        uriList = data->data("text/uri-list");
        // The copying happens inside the event, so a file that is still missing or half written at
        // this moment shows up as a failed or broken copy. Waiting until later would hide that.
        for (const fs::path& file : localFilesOfURIList(uriList)) {
            // With an error code the copy reports its failure instead of throwing through Qt's
            // event delivery, and the loop goes on to the next file.
            std::error_code error;
            const fs::path copy = m_folder / (std::to_string(drops) + "-" + file.filename().string());
            if (fs::copy_file(file, copy, error))
                copies.push_back(copy);
            else
                ADD_FAILURE() << "cannot copy " << file << ": " << error.message();
        }
        // Emptied when the drag offers no PNG, so that the data of an earlier single grab cannot
        // be taken for this drop's.
        png = data->hasFormat("image/png") ? data->data("image/png") : QByteArray();
        event->acceptProposedAction();
    }

private:
    fs::path m_folder;
};

// What a drag offered, taken while it ran.
struct DragRecord {
    // Raised by the session runner and set back only by a test that assigns a new record, so a
    // count of 2 after the second gesture rules out a missing drag as well as a doubled one.
    int drags = 0;
    QPixmap pixmap;
    QPoint hotSpot;
    NSDragOperation operation = NSDragOperationNone;
};

// Null on either side counts as different. The sizes are compared first because memcmp reads width
// * height * 4 bytes, four for each 32-bit pixel, from both buffers.
bool samePixels(const CGImageRef& a, const CGImageRef& b)
{
    return a && b && a->width() == b->width() && a->height() == b->height()
        && std::memcmp(a->pixels(), b->pixels(), a->width() * a->height() * 4) == 0;
}

// Gives null when no image source can be made of the bytes, which the caller reports as PNG data
// that does not decode. The span only views the array, which outlives the source here.
CGImageRef imageOfData(const QByteArray& data)
{
    const auto source = CGImageSourceCreateWithData(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size())));
    return source ? CGImageSourceCreateImageAtIndex(source, 0) : nullptr;
}

CGImageRef solidPicture(std::size_t width, std::size_t height, std::uint32_t argb)
{
    return CGImage::create(width, height, std::vector<std::uint32_t>(width * height, argb));
}

// Lets a drag run from the mouse press to the drop without a desktop. pressAndDrag calls the
// cell's mouse handlers, the drag they start reaches the session runner set in SetUp, and the
// runner hands the drag's data to the target. All of this happens before pressAndDrag returns, so
// a test can read the record and the target right after it.
class DragOut : public ::testing::Test {
protected:
    void SetUp() override
    {
        CAAnimationClock::useManualTime();
        // Without a stored preference the grabs are written as PNG, which the last test relies on
        // for its file name.
        Defaults->removeObjectForKey(PreferredImageFormat);
        folder = OrbelTest::freshFolder("drag");
        target = std::make_unique<DropTarget>(folder / "target");
        // Setting a runner answers the one it replaces. That one is kept for TearDown, because
        // this lambda holds a pointer to the fixture and must not outlive it.
        previousRunner = NSFilePromiseDrag::setSessionRunner([this](QDrag& drag) {
            ++record.drags;
            record.pixmap = drag.pixmap();
            record.hotSpot = drag.hotSpot();
            // The drop target sees the drag come in, then the drop, as the desktop delivers them.
            QMimeData* data = drag.mimeData();
            QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(target.get(), &enter);
            // A target that refuses the drag gets no drop, so its fields keep what an earlier drop
            // left and only the operation tells of the refusal.
            if (!enter.isAccepted())
                return record.operation = NSDragOperationNone;
            QDropEvent drop(QPointF(20, 20), Qt::CopyAction, data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(target.get(), &drop);
            // The assignment also yields the value returned, so the record holds the very
            // operation that the drag's source is told.
            return record.operation = drop.isAccepted() ? NSDragOperationCopy : NSDragOperationNone;
        });
    }
    void TearDown() override
    {
        // Comes first, so that no later drag can reach the target of a fixture that is going away.
        NSFilePromiseDrag::setSessionRunner(previousRunner);
        for (auto& document : documents) {
            // A document may still be writing files for its last drag; it is closed only after
            // that work has ended.
            DocumentTest::runUntil([&] { return !document->isProcessing(); });
            document->close();
        }
        documents.clear();
        DocumentTest::settle();
        // The defaults and the animation clock are shared by the whole process, so both are put
        // back for the tests that follow.
        Defaults->removeObjectForKey(PreferredImageFormat);
        CAAnimationClock::useSystemTime();
    }

    Document& open(FixtureMovie fixture)
    {
        documents.push_back(DocumentTest::openDocument(OrbelTest::fixturePath(fixture)));
        // The reference stays good while more documents are opened, since the vector moves only
        // the owning pointers. It ends when the vector is cleared.
        return *documents.back();
    }

    // Grabs by hand at these frames of a 25 fps fixture, the cells in place.
    static void grabFrames(Document& document, std::initializer_list<int> frames)
    {
        const auto manager = document.grabsManager();
        for (const int frame : frames) {
            // Each grab is waited for before the next seek, so the movie does not move on to
            // another frame while a grab is still under way. An assertion failing here leaves only
            // this function, not the test that called it.
            const std::size_t before = manager->items().size();
            ASSERT_TRUE(DocumentTest::seekExactly(document, GrabsTest::frameTime(frame)));
            document.grabImage(nullptr);
            ASSERT_TRUE(DocumentTest::runUntil([&] { return manager->items().size() == before + 1; }));
        }
        // The cells must have reached their final places, because pressAndDrag works out its
        // points from their rectangles.
        DocumentTest::finishAnimations();
        ASSERT_EQ(document.grabsView()->cells().size(), manager->items().size());
    }

    // A press in the middle of cell k's picture, then a move of 10 points to the right.
    static void pressAndDrag(Document& document, std::size_t k)
    {
        // The index is not checked, so k must be below the number of cells; grabFrames makes sure
        // that there is one cell for each grab.
        GrabCell& cell = *document.grabsView()->cells()[k];
        const CGPoint middle = CGPointMake(CGRectGetMidX(cell.imageRect()), CGRectGetMidY(cell.imageRect()));
        const auto event = [&](NSEventType type, CGPoint inCell) {
            // Converting to no view gives window coordinates, which is what a mouse event carries.
            // The point itself is given in the cell's own coordinates.
            return *NSEvent::mouseEventWithType(type, cell.convertPointToView(inCell, nullptr), {}, 0,
                                                document.mainWindow()->windowNumber(), 1);
        };
        cell.mouseDown(event(NSEventType::LeftMouseDown, middle));
        // The drag session runs within this call. It begins at the moved point, 10 to the right of
        // the press, and the hot spot is measured from there.
        cell.mouseDragged(event(NSEventType::LeftMouseDragged, CGPointMake(middle.x + 10, middle.y)));
        cell.mouseUp(event(NSEventType::LeftMouseUp, CGPointMake(middle.x + 10, middle.y)));
    }

    // The grab at full size, rendered on its own from the document's movie file.
    static CGImageRef fullGrab(Document& document, const GrabItem& item)
    {
        MovieThumbnailer thumbnailer(*document.movie());
        thumbnailer.setEdition(item.edition());
        // A maximum size of zero sets no limit, so the picture comes at the movie's own size and
        // can be compared pixel by pixel with a file.
        thumbnailer.setMaximumSize(CGSize{0, 0});
        return thumbnailer.imageAtAccurateTime(item.time());
    }

    fs::path folder;
    std::unique_ptr<DropTarget> target;
    DragRecord record;
    NSFilePromiseDrag::SessionRunner previousRunner;
    std::vector<std::unique_ptr<Document>> documents;
};

} // namespace

TEST_F(DragOut, TheTargetCopiesCompleteFilesOfTheExactFramesAndGetsThePNGOfASingleGrab)
{
    struct Case {
        FixtureMovie fixture;
        NSInteger preferredFormat;
        std::string extension;
    };
    // The stored numbers 0, 1 and 2 choose .png, .jpg and .tiff. The movie of odd size goes with a
    // lossless format, so its pixels are compared too and not just its measures.
    const Case cases[] = {
        {FixtureMovie::Index25, 0, ".png"},
        {FixtureMovie::OddSize, 2, ".tiff"},
        {FixtureMovie::Index25, 1, ".jpg"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(OrbelTest::fixtureName(test.fixture) + test.extension);
        Defaults->setInteger(test.preferredFormat, PreferredImageFormat);
        // The count starts again for each case, which then expects 1 after the first gesture and 2
        // after the second.
        record = {};
        Document& document = open(test.fixture);
        ASSERT_TRUE(document.movie()->playable());
        grabFrames(document, {7, 26, 41});
        const auto manager = document.grabsManager();
        const std::vector<GrabItemRef> items = manager->items();

        // Two grabs: the selection {0, 2}, dragged from grab 2.
        {
            NSMutableIndexSet selection;
            selection.addIndex(0);
            selection.addIndex(2);
            manager->setSelection(selection);
        }
        pressAndDrag(document, 2);
        ASSERT_EQ(record.drags, 1);
        EXPECT_EQ(record.operation, NSDragOperationCopy);
        EXPECT_FALSE(target->formats.contains("image/png")) << "one picture stands for a single grab only";
        // Stops the test on a wrong count, since the loop below reads both entries by index.
        ASSERT_EQ(target->copies.size(), 2u) << "every dropped file is there, complete, when the target reads";
        for (std::size_t i = 0; i < 2; ++i) {
            // The files come in the order of the strip, not from the pressed grab on: copy 0
            // belongs to grab 0 and copy 1 to grab 2.
            const GrabItem& item = *items[i == 0 ? 0 : 2];
            const fs::path copy = target->copies[i];
            EXPECT_EQ(copy.extension(), test.extension);
            const CGImageRef image = GrabsTest::readImage(copy);
            ASSERT_NE(image, nullptr) << copy;
            const CGImageRef expected = fullGrab(document, item);
            ASSERT_NE(expected, nullptr);
            EXPECT_EQ(image->width(), expected->width());
            EXPECT_EQ(image->height(), expected->height());
            // JPEG changes pixel values, so for it only the size and the frame number are checked.
            if (test.extension != ".jpg") {
                EXPECT_TRUE(samePixels(image, expected)) << copy;
            }
            // The frame number is read from the picture and compared with the grab's time: 26
            // frames at 25 fps are 1.04 s, and 1.04 * 25 gives 26 again. Rounding takes up a
            // product that falls just beside the whole number.
            EXPECT_EQ(OrbelTest::frameIndexInAnyOrientation(image).frameIndex,
                      std::lround(CMTimeGetSeconds(item.time()) * 25))
                << copy;
        }
        ASSERT_TRUE(DocumentTest::runUntil([&] { return !document.isProcessing(); }));

        // One grab: its file and its picture as PNG data.
        manager->setSelection(NSIndexSet(NSInteger(1)));
        pressAndDrag(document, 1);
        ASSERT_EQ(record.drags, 2);
        ASSERT_TRUE(target->formats.contains("image/png"));
        ASSERT_EQ(target->copies.size(), 1u);
        const CGImageRef file = GrabsTest::readImage(target->copies[0]);
        const CGImageRef fromData = imageOfData(target->png);
        ASSERT_NE(fromData, nullptr) << "the PNG data decodes";
        EXPECT_EQ(target->png.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
        // This holds for .jpg as well: the PNG data carries the losses of the written JPEG and is
        // not a fresh rendering of the frame.
        EXPECT_TRUE(samePixels(fromData, file)) << "the PNG shows what the file holds";
        if (test.extension != ".jpg") {
            EXPECT_TRUE(samePixels(fromData, fullGrab(document, *items[1])));
        }
        ASSERT_TRUE(DocumentTest::runUntil([&] { return !document.isProcessing(); }));
        // The next case opens its own document, so this one is closed here; TearDown meets it only
        // if an assertion ended the case early.
        document.close();
        documents.clear();
    }
}

TEST_F(DragOut, TheDragShowsTheThumbnailsOfTheDraggedGrabsOverTheirCells)
{
    Document& document = open(FixtureMovie::Index25);
    const auto manager = document.grabsManager();
    // Opaque and different from each other, so that one pixel is enough to tell which grab was
    // painted there.
    const std::uint32_t colours[] = {0xffd02020u, 0xff20a040u, 0xff2040d0u, 0xffe0c020u};
    // Wide, 4:3 and upright shapes, so that a thumbnail stretched or placed without regard to its
    // cell's image frame misses one of the points probed below.
    const std::pair<std::size_t, std::size_t> sizes[] = {{160, 90}, {120, 90}, {160, 120}, {90, 160}};
    std::vector<GrabItemRef> items;
    for (std::size_t i = 0; i < 4; ++i) {
        auto item = GrabsTest::grabAt(GrabsTest::frameTime(int(i)));
        item->setThumbnail(solidPicture(sizes[i].first, sizes[i].second, colours[i]));
        items.push_back(item);
    }
    items.push_back(GrabsTest::grabAt(GrabsTest::frameTime(4))); // no thumbnail yet
    manager->addItems(items);
    DocumentTest::finishAnimations();
    GrabsView& strip = *document.grabsView();
    ASSERT_EQ(strip.cells().size(), 5u);

    // The selection {0, 2, 3, 4}, dragged from grab 2: grab 1 is not shown.
    NSMutableIndexSet selection;
    selection.addIndex(0);
    selection.addIndex(2);
    selection.addIndex(3);
    selection.addIndex(4);
    manager->setSelection(selection);
    pressAndDrag(document, 2);
    ASSERT_EQ(record.drags, 1);
    ASSERT_FALSE(record.pixmap.isNull()) << "the drag shows a picture";

    // The picture spans the dragged grabs' image frames, each over its own cell, and the pointer
    // holds it where the drag began (10 points right of the press).
    const GrabCell& pressed = *strip.cells()[2];
    // Each cell has its own coordinates; the pressed cell's serve as the common ones for frames,
    // pointer and pixels.
    const auto frameOf = [&](std::size_t k) {
        return pressed.convertRectFromView(strip.cells()[k]->imageRect(), strip.cells()[k]);
    };
    // The cells lie in a row, so the first and the last dragged grab mark the ends of the whole
    // picture.
    const CGRect area = CGRectUnion(frameOf(0), frameOf(4));
    // The size in points, not in pixels, since the cells are measured in points too; on a screen
    // with ratio 2 the pixmap has twice as many pixels each way.
    const QSizeF size = record.pixmap.deviceIndependentSize();
    EXPECT_NEAR(size.width(), area.size.width, 1.0);
    EXPECT_NEAR(size.height(), area.size.height, 1.0);
    const CGPoint press = CGPointMake(CGRectGetMidX(pressed.imageRect()) + 10, CGRectGetMidY(pressed.imageRect()));
    EXPECT_NEAR(record.hotSpot.x(), press.x - CGRectGetMinX(area), 1.0);
    // The view's y grows upwards and the hot spot's downwards from the top edge. With an area from
    // y 10 to 100 and the press at 55, the hot spot lies 45 below the top.
    EXPECT_NEAR(record.hotSpot.y(), CGRectGetMaxY(area) - press.y, 1.0);

    const QImage picture = record.pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    const qreal ratio = record.pixmap.devicePixelRatio();
    const auto pixelAt = [&](CGPoint inPressed) {
        // Turns a point of the pressed cell into a pixel: 30 points from the area's left edge is
        // column 60 at ratio 2, and rows count down from the area's top.
        const QPoint point(int((inPressed.x - CGRectGetMinX(area)) * ratio),
                           int((CGRectGetMaxY(area) - inPressed.y) * ratio));
        return picture.pixel(point);
    };
    for (const std::size_t k : {0u, 2u, 3u}) {
        const CGRect frame = frameOf(k);
        SCOPED_TRACE(k);
        // The centre and two opposite corners show the thumbnail filling its frame. The corner
        // points lie 3 points inside, clear of rounding at the edges.
        EXPECT_EQ(pixelAt(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame))), colours[k]);
        EXPECT_EQ(pixelAt(CGPointMake(CGRectGetMinX(frame) + 3, CGRectGetMaxY(frame) - 3)), colours[k]);
        EXPECT_EQ(pixelAt(CGPointMake(CGRectGetMaxX(frame) - 3, CGRectGetMinY(frame) + 3)), colours[k]);
    }
    const CGRect withoutThumbnail = frameOf(4);
    const QRgb grey = pixelAt(CGPointMake(CGRectGetMidX(withoutThumbnail), CGRectGetMidY(withoutThumbnail)));
    EXPECT_GT(qAlpha(grey), 0) << "a grab without thumbnail shows as a grey area";
    EXPECT_EQ(qRed(grey), qGreen(grey));
    EXPECT_EQ(qGreen(grey), qBlue(grey));
    // Grab 1 lies between grabs 0 and 2, so its place is inside the picture and the pixel read
    // there exists.
    const CGRect skipped = frameOf(1);
    EXPECT_EQ(qAlpha(pixelAt(CGPointMake(CGRectGetMidX(skipped), CGRectGetMidY(skipped)))), 0)
        << "a grab that is not dragged leaves its place empty";
}

TEST_F(DragOut, AMovieWhoseNameIsNotUTF8DropsFilesThatExist)
{
    // "café" written in Latin-1: the byte 0xE9 alone is no UTF-8.
    const fs::path movie = folder / "caf\xE9.mp4";
    // The fixture is copied under the odd name, because the files of the grabs take their title
    // from the movie's file name.
    fs::copy_file(OrbelTest::fixturePath(FixtureMovie::Index25), movie);
    documents.push_back(DocumentTest::openDocument(movie));
    Document& document = *documents.back();
    ASSERT_TRUE(document.movie()->playable());
    grabFrames(document, {12});
    document.grabsManager()->setSelection(NSIndexSet(NSInteger(0)));
    pressAndDrag(document, 0);
    ASSERT_EQ(record.drags, 1);
    // The lone byte must be escaped as it is. Passed through Qt's text it would have become the
    // replacement character, and the location would name no file. Frame 12 at 25 fps is 0.48 s,
    // hence "480".
    EXPECT_TRUE(target->uriList.contains("caf%E9-00-00-00-480.png")) << target->uriList.toStdString();
    ASSERT_EQ(target->copies.size(), 1u) << "the location the target reads names the written file";
    // The leading "1-" is the target's count of drops; the rest is the name of the written file,
    // byte for byte.
    EXPECT_EQ(target->copies[0].filename(), "1-caf\xE9-00-00-00-480.png");
    EXPECT_NE(GrabsTest::readImage(target->copies[0]), nullptr);
    ASSERT_TRUE(DocumentTest::runUntil([&] { return !document.isProcessing(); }));
}
