/*
 * Draws a contact sheet of a movie in one pass and saves it as a JPEG. checkSettings holds the
 * conditions the drawing relies on, and performTask then fills the sheet, draws the header lines,
 * lays the frames out in the grid and writes the result. The drawing methods share one coordinate
 * system whose y grows upward: the grid starts at 0 and the header lines stack above gridHeight(),
 * so that method and imageSize() must change together with the two drawing methods.
 */
#include "OrbelMovieKit/Core/Sources/Task/ThumbnailsTask.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSScreen+Extension.h"
#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelGraphics/Colour/CGColor+Colour.h"
#include "OrbelGraphics/Drawing/CGContext+Drawing.h"
#include "OrbelGraphics/Drawing/CGImage+Drawing.h"
#include "OrbelGraphics/Drawing/CGImage+Writing.h"
#include "OrbelGraphics/Drawing/CTTextAttributes.h"
#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelMovieKit/Core/Sources/Kit/OrbKit.h"
#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "OrbelMovieKit/Core/Sources/Movie/MovieThumbnailer.h"
#include "OrbelMovieKit/Core/Sources/Task/TaskOutputStaging.h"

ThumbnailsTask::ThumbnailsTask(std::shared_ptr<Movie> movie, std::optional<NSURL> exportURL)
    : AbstractTask(std::move(movie), std::move(exportURL)), m_backgroundColor(CGColors::black()),
      m_borderColor(CGColors::white())
{
}

// Defined here because the header only declares MovieThumbnailer, and destroying its unique_ptr
// needs the complete type.
ThumbnailsTask::~ThumbnailsTask() = default;

std::string ThumbnailsTask::name()
{
    return local(OrbKit::bundle(), "ThumbnailsTask.taskName");
}

// There is one more gap than there are rows, since spacing also runs along both outer edges. The
// defaults give 3 * 200 + 4 * 2 = 608.
CGFloat ThumbnailsTask::gridHeight() const
{
    return CGFloat(m_rows) * m_thumbnailHeight + CGFloat(m_rows + 1) * m_spacingWidth;
}

CGSize ThumbnailsTask::imageSize() const
{
    // With the default 4 columns this is 4 * 320 + 5 * 2 = 1290; two header lines make the height
    // 2 * 22 + 608 = 652.
    const CGFloat width = CGFloat(m_columns) * m_thumbnailWidth + CGFloat(m_columns + 1) * m_spacingWidth;
    return CGSizeMake(width, CGFloat(m_metadatas.size()) * metadataLineHeight + gridHeight());
}

bool ThumbnailsTask::checkSettings()
{
    // A sheet written over the movie would destroy it.
    return movie()->playable() && exportURL() && !TaskOutputStaging::isSameFile(*exportURL(), movie()->fileURL())
        && m_rows >= 1 && m_columns >= 1 && m_thumbnailWidth > 5 && m_thumbnailHeight > 5
        && !CMTIMERANGE_IS_EMPTY(m_clipRange);
}

void ThumbnailsTask::performTask()
{
    const CGImageRef sheet = CGImages::drawWithSize(imageSize(), [this](CGContext& context) {
        setFillColor(context, m_backgroundColor);
        fillRect(context, CGRectMake(0, 0, imageSize().width, imageSize().height));
        drawMetadatasInContext(context);
        drawThumbnailsInContext(context);
    });
    if (!sheet) {
        declareError("Image cannot be created");
        return;
    }
    if (writeAsJPEGToFileURL(*sheet, *exportURL()))
        updateProgress(1.0);
    else
        declareError("Image cannot be written at URL " + exportURL()->absoluteString());
}

void ThumbnailsTask::drawMetadatasInContext(CGContext& context)
{
    const CTTextAttributes attributes("HelveticaNeue", 18, CGColors::white(), kCTTextAlignmentLeft);
    const CTAttributeDictionary dictionary = attributes.dictionary();
    const CGFloat grid = gridHeight();
    const auto n = static_cast<NSInteger>(m_metadatas.size());
    for (NSInteger i = 0; i < n; ++i) {
        const Metadata& pair = m_metadatas[std::size_t(i)];
        // The index is turned round so that the first pair lands on top: with two pairs over a 608
        // high grid, pair 0 sits at y 630 and pair 1 at 608.
        const CGRect box = CGRectMake(10, grid + CGFloat(n - 1 - i) * metadataLineHeight, 800, metadataLineHeight);
        // A line longer than its box is cut at the box, never drawn over its neighbours.
        saveGStateInBlock(context, [&] {
            clipToRect(context, box);
            drawString(context, pair.key + " : " + pair.value, box, dictionary);
        });
    }
    updateProgress(0.1);
}

void ThumbnailsTask::drawThumbnailsInContext(CGContext& context)
{
    if (!m_splitter) {
        m_splitter = std::make_unique<TimeSplitter>();
        m_splitter->setTimeRange(m_clipRange);
        m_splitter->setGrabFirstFrame(false);
        m_splitter->setGrabLastFrame(false);
        m_splitter->setGrabsNumber(m_rows * m_columns);
    }
    const NSInteger count = m_splitter->timesCount();
    setLineWidth(context, m_borderWidth);
    setStrokeColor(context, m_borderColor);
    for (NSInteger i = 0; i < count; ++i) {
        if (!canContinue())
            break;
        // A missing time ends the loop, and the cells not reached keep the background colour.
        const auto time = m_splitter->timeForIndex(i);
        if (!time)
            break;
        if (!m_thumbnailer) {
            m_thumbnailer = std::make_unique<MovieThumbnailer>(*movie());
            const CGFloat scale = NSScreens::scale();
            m_thumbnailer->setMaximumSize(CGSizeMake(m_thumbnailWidth * scale, m_thumbnailHeight * scale));
            m_thumbnailer->setEdition(m_edition);
        }
        NSError error;
        const CGImageRef image = m_thumbnailer->imageAtAccurateTime(*time, &error);
        if (image) {
            const NSInteger column = i % m_columns;
            // Cells fill from the top left, but rows count from the bottom. With 3 rows and 4
            // columns, frame 5 has column 1 and row 3 - 1 - 1 = 1, so its default cell starts at x
            // 324, y 204.
            const NSInteger row = m_rows - 1 - (i - column) / m_columns;
            const CGRect cell = CGRectMake(m_spacingWidth + CGFloat(column) * (m_thumbnailWidth + m_spacingWidth),
                                           m_spacingWidth + CGFloat(row) * (m_thumbnailHeight + m_spacingWidth),
                                           m_thumbnailWidth, m_thumbnailHeight);
            drawImage(context, image, cell);
            // Stroked after the picture, which would otherwise cover the inner part of the border.
            strokeRect(context, cell);
        } else {
            declareError("Cannot extract image at time " + ::description(*time) + " : " + error.localizedDescription);
        }
        // Stays below 0.9 (11 * 0.9 / 12 = 0.825 for the last of 12 cells); performTask reports
        // 1.0 once the file is written.
        updateProgress(double(i) * 0.9 / double(count));
    }
}
