#pragma once

#include "OrbelFoundation/Core/Sources/Geometry/HorizontalOrientation.h"
#include "OrbelMovieKit/Core/Sources/Movie/MovieEdition.h"
#include "OrbelMovieKit/Core/Sources/Movie/TimeSplitter.h"
#include "OrbelMovieKit/Core/Sources/Task/AbstractTask.h"
#include "Platform/CoreGraphics/CGGeometry.h"

#include <memory>

class MovieThumbnailer;

// A printable flip book: a PDF of US Letter pages, each a grid of rows by columns of cells, one
// frame per cell at the splitter's times in book order, each cell with its outline, its frame
// number (over the whole book) and a strip kept free for the binding on one side. Pictures are
// upright as the movie is shown, then turned by the edition. Written at exportURL itself (never
// the movie's own file), through a temporary file renamed over it once closed. It can be
// stopped and cancelled between two cells; a cancelled book is still written with the pages
// begun so far.
class FlipbookTask : public AbstractTask {
public:
    explicit FlipbookTask(std::shared_ptr<Movie> movie, std::optional<NSURL> exportURL = std::nullopt);
    ~FlipbookTask() override;

    static std::string name();
    std::string taskName() const override { return name(); }

    // Set before the task is launched; read by the work. Lengths in points.
    const TimeSplitter& splitter() const { return m_splitter; }
    void setSplitter(const TimeSplitter& splitter) { m_splitter = splitter; }
    NSInteger rows() const { return m_rows; }
    void setRows(NSInteger rows) { m_rows = rows; }
    NSInteger columns() const { return m_columns; }
    void setColumns(NSInteger columns) { m_columns = columns; }
    CGFloat marginX() const { return m_marginX; }
    void setMarginX(CGFloat margin) { m_marginX = margin; }
    CGFloat marginY() const { return m_marginY; }
    void setMarginY(CGFloat margin) { m_marginY = margin; }
    CGFloat bindingWidth() const { return m_bindingWidth; }
    void setBindingWidth(CGFloat width) { m_bindingWidth = width; }
    HorizontalOrientation bindingPosition() const { return m_bindingPosition; }
    void setBindingPosition(HorizontalOrientation position) { m_bindingPosition = position; }
    const MovieEdition& edition() const { return m_edition; }
    void setEdition(const MovieEdition& edition) { m_edition = edition; }

    // The page and the part of it the cells fill.
    static CGRect pageRect();
    static CGRect sheetRect();
    // The cell of index k on its page (0: top left, rows filled left to right, top to bottom).
    CGRect cellRectForIndex(NSInteger index, CGRect sheetRect) const;
    // Where the picture of a cell may go: the cell inset by 2 less the binding strip.
    CGRect pictureAreaForCell(CGRect cell) const;

    std::string className() const override { return "FlipbookTask"; }

protected:
    bool checkSettings() override;
    void performTask() override;

private:
    TimeSplitter m_splitter;
    NSInteger m_rows = 6;
    NSInteger m_columns = 3;
    CGFloat m_marginX = 2;
    CGFloat m_marginY = 2;
    CGFloat m_bindingWidth = 100;
    HorizontalOrientation m_bindingPosition = HorizontalOrientation::Right;
    MovieEdition m_edition = MovieEdition::identity;
    // Made at the first frame, used by the worker alone.
    std::unique_ptr<MovieThumbnailer> m_thumbnailer;
};
