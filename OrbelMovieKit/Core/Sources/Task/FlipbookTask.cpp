/*
 * Draws a movie's frames as numbered cells on the pages of one PDF document. The geometry goes
 * from page to sheet to cell to picture area, each rectangle worked out from the one before, and
 * both the settings check and the drawing use the same functions. The drawing relies on what
 * checkSettings accepts: an export location and a grid with at least one cell. One frame counter
 * runs through the whole book, while a second counter places the cells on the current page.
 */
#include "OrbelMovieKit/Core/Sources/Task/FlipbookTask.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSScreen+Extension.h"
#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelFoundation/Core/Sources/Geometry/CGRect+Geometry.h"
#include "OrbelFoundation/Core/Sources/Geometry/CGSize+Geometry.h"
#include "OrbelGraphics/Colour/CGColor+Colour.h"
#include "OrbelGraphics/Drawing/CGContext+Drawing.h"
#include "OrbelGraphics/Drawing/CTTextAttributes.h"
#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelMovieKit/Core/Sources/Kit/OrbKit.h"
#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "OrbelMovieKit/Core/Sources/Movie/MovieThumbnailer.h"
#include "OrbelMovieKit/Core/Sources/Task/TaskOutputStaging.h"

namespace {

constexpr CGFloat sheetInset = 10;
constexpr CGFloat numberInset = 2;

} // namespace

FlipbookTask::FlipbookTask(std::shared_ptr<Movie> movie, std::optional<NSURL> exportURL)
    : AbstractTask(std::move(movie), std::move(exportURL))
{
}

FlipbookTask::~FlipbookTask() = default;

std::string FlipbookTask::name()
{
    return local(OrbKit::bundle(), "FlipbookTask.taskName");
}

CGRect FlipbookTask::pageRect()
{
    return CGRectPDFPage;
}

CGRect FlipbookTask::sheetRect()
{
    return insetBy(pageRect(), sheetInset);
}

// PDF coordinates rise from the bottom, so the row is counted down from the top one. On a 612 by
// 792 page with the default grid and margins, a cell is (592 - 2 * 2) / 3 = 196 wide and (772 - 5
// * 2) / 6 = 127 high; index 4 gives column 1 and row 4, with its origin at (208, 526). Both grid
// counts must be at least 1, since they divide.
CGRect FlipbookTask::cellRectForIndex(NSInteger index, CGRect sheet) const
{
    const NSInteger column = index % m_columns;
    const NSInteger row = m_rows - 1 - (index - column) / m_columns;
    const CGFloat width = (sheet.size.width - CGFloat(m_columns - 1) * m_marginX) / CGFloat(m_columns);
    const CGFloat height = (sheet.size.height - CGFloat(m_rows - 1) * m_marginY) / CGFloat(m_rows);
    return CGRectMake(sheet.origin.x + CGFloat(column) * (width + m_marginX),
                      sheet.origin.y + CGFloat(row) * (height + m_marginY), width, height);
}

CGRect FlipbookTask::pictureAreaForCell(CGRect cell) const
{
    // The inset comes off before the binding. A cell of 196 by 127 becomes 192 by 123, then 92 by
    // 123 with the default binding of 100.
    CGRect area = insetBy(cell, numberInset);
    area.size.width -= m_bindingWidth;
    // Narrowing alone frees the strip on the right; for a binding on the left the area must also
    // move over by the same width.
    if (m_bindingPosition == HorizontalOrientation::Left)
        area.origin.x += m_bindingWidth;
    return area;
}

bool FlipbookTask::checkSettings()
{
    // The order matters: the location is dereferenced only after it is known to be there. A
    // refusal here declares no message of its own.
    if (!movie()->playable() || !exportURL() || TaskOutputStaging::isSameFile(*exportURL(), movie()->fileURL()))
        return false;
    // A grid without cells, or cells leaving no room for a picture beside the binding, makes
    // no book worth printing.
    if (m_rows < 1 || m_columns < 1)
        return false;
    // The cells of a grid share one size, so the first stands for the rest. This comes after the
    // grid check because the cell computation divides by the rows and columns.
    const CGRect area = pictureAreaForCell(cellRectForIndex(0, sheetRect()));
    return area.size.width > 0 && area.size.height > 0;
}

void FlipbookTask::performTask()
{
    const CGRect page = pageRect();
    // The page rectangle given here is the default for the document, which is why pages are begun
    // below without a description of their own.
    const CGContextRef pdf = CGPDFContextCreateWithURL(*exportURL(), &page, nullptr);
    if (!pdf) {
        declareError("Cannot create PDF context at URL : " + exportURL()->absoluteString());
        return;
    }
    CGContext& context = *pdf;
    const CGRect sheet = sheetRect();
    const NSInteger cellsPerPage = m_rows * m_columns;
    const NSInteger count = m_splitter.timesCount();
    const CGFloat scale = NSScreens::scale();
    // Upright as the movie is shown, then as the user turned it.
    const CGSize pictureSize = m_edition.applyToSize(movie()->uprightResolution());

    // The number is aligned to the side away from the binding, so that it stays visible once the
    // pages are bound.
    const CTTextAttributes attributes("Arial", 12, CGColors::black(),
                                      m_bindingPosition == HorizontalOrientation::Left ? kCTTextAlignmentRight
                                                                                       : kCTTextAlignmentLeft);
    const CTAttributeDictionary numberAttributes = attributes.dictionary();
    setLineWidth(context, 1);
    setStrokeColorWithGray(context, 0);

    NSInteger frame = 0;
    // With 20 frames and 18 cells a page, the first page takes frames 0 to 17 and the second takes
    // the last two, leaving its other cells undrawn.
    while (frame < count) {
        if (!canContinue())
            break;
        CGPDFContextBeginPage(pdf, nullptr);
        for (NSInteger k = 0; k < cellsPerPage; ++k) {
            // Leaving the inner loop still passes through the end of the page, so a page that was
            // begun is closed even after a cancel; the outer loop then asks again and ends.
            if (frame >= count || !canContinue())
                break;
            const CGRect cell = cellRectForIndex(k, sheet);
            strokeRect(context, cell);
            drawString(context, std::to_string(frame + 1), insetBy(cell, numberInset), numberAttributes);
            const CGRect picture = fitInRect(pictureSize, pictureAreaForCell(cell));
            const auto time = m_splitter.timeForIndex(frame);
            if (!m_thumbnailer) {
                m_thumbnailer = std::make_unique<MovieThumbnailer>(*movie());
                m_thumbnailer->setEdition(m_edition);
            }
            // The picture is measured in points and the thumbnailer in pixels: 92 points at a
            // scale of 2 ask for 184 pixels.
            m_thumbnailer->setMaximumSize(CGSizeMake(picture.size.width * scale, picture.size.height * scale));
            // Made anew for each frame, so that a message never carries over from an earlier
            // failure.
            NSError error;
            const CGImageRef image = time ? m_thumbnailer->imageAtAccurateTime(*time, &error) : nullptr;
            if (image)
                drawImage(context, image, picture);
            else
                declareError("Cannot extract image at time " + (time ? ::description(*time) : std::string()) + " : "
                             + error.localizedDescription);
            // A frame without an image counts too, its cell keeping the outline and number. The
            // drawing stays below 0.9: the last of 20 frames reports 19 * 0.9 / 20 = 0.855.
            updateProgress(double(frame) * 0.9 / double(count));
            ++frame;
        }
        CGPDFContextEndPage(pdf);
    }
    updateProgress(1.0);
    // A document that cannot be completed (a full disk, or no page at all, which no reader
    // opens) leaves what stood at the location and is not taken for a success.
    if (!CGPDFContextClose(pdf))
        declareError("Cannot write PDF document at URL " + exportURL()->absoluteString());
}
