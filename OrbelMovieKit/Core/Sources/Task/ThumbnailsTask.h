#pragma once

#include "OrbelMovieKit/Core/Sources/Movie/MovieEdition.h"
#include "OrbelMovieKit/Core/Sources/Movie/TimeSplitter.h"
#include "OrbelMovieKit/Core/Sources/Task/AbstractTask.h"
#include "Platform/CoreGraphics/CGColor.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreMedia/CMTimeRange.h"

#include <memory>
#include <string>
#include <vector>

class CGContext;
class MovieThumbnailer;

// A contact sheet of one movie: a JPEG of rows by columns of frames taken at the middles of as
// many equal slices of clipRange, each stretched into a bordered cell on a coloured sheet, under
// optional header lines ("key : value"). Written at exportURL itself (never the movie's own
// file), through a temporary file renamed over it once whole. It can be stopped and cancelled
// between two cells; a cancelled sheet is still written with the cells drawn so far.
class ThumbnailsTask : public AbstractTask {
public:
    struct Metadata {
        std::string key;
        std::string value;
    };

    // Header line height in pixels.
    static constexpr CGFloat metadataLineHeight = 22;

    explicit ThumbnailsTask(std::shared_ptr<Movie> movie, std::optional<NSURL> exportURL = std::nullopt);
    ~ThumbnailsTask() override;

    static std::string name();
    std::string taskName() const override { return name(); }

    // Set before the task is launched; read by the work. Sizes are in pixels of the sheet.
    NSInteger rows() const { return m_rows; }
    void setRows(NSInteger rows) { m_rows = rows; }
    NSInteger columns() const { return m_columns; }
    void setColumns(NSInteger columns) { m_columns = columns; }
    CGFloat thumbnailWidth() const { return m_thumbnailWidth; }
    void setThumbnailWidth(CGFloat width) { m_thumbnailWidth = width; }
    CGFloat thumbnailHeight() const { return m_thumbnailHeight; }
    void setThumbnailHeight(CGFloat height) { m_thumbnailHeight = height; }
    CGFloat borderWidth() const { return m_borderWidth; }
    void setBorderWidth(CGFloat width) { m_borderWidth = width; }
    CGFloat spacingWidth() const { return m_spacingWidth; }
    void setSpacingWidth(CGFloat width) { m_spacingWidth = width; }
    const CGColorRef& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(CGColorRef color) { m_backgroundColor = std::move(color); }
    const CGColorRef& borderColor() const { return m_borderColor; }
    void setBorderColor(CGColorRef color) { m_borderColor = std::move(color); }
    const std::vector<Metadata>& metadatas() const { return m_metadatas; }
    void setMetadatas(std::vector<Metadata> metadatas) { m_metadatas = std::move(metadatas); }
    const MovieEdition& edition() const { return m_edition; }
    void setEdition(const MovieEdition& edition) { m_edition = edition; }
    const CMTimeRange& clipRange() const { return m_clipRange; }
    void setClipRange(const CMTimeRange& range) { m_clipRange = range; }

    // The sheet's size: the grid under one line per header pair.
    CGSize imageSize() const;

    std::string className() const override { return "ThumbnailsTask"; }

protected:
    bool checkSettings() override;
    void performTask() override;

private:
    CGFloat gridHeight() const;
    void drawMetadatasInContext(CGContext& context);
    void drawThumbnailsInContext(CGContext& context);

    NSInteger m_rows = 3;
    NSInteger m_columns = 4;
    CGFloat m_thumbnailWidth = 320;
    CGFloat m_thumbnailHeight = 200;
    CGFloat m_borderWidth = 2;
    CGFloat m_spacingWidth = 2;
    CGColorRef m_backgroundColor;
    CGColorRef m_borderColor;
    std::vector<Metadata> m_metadatas;
    MovieEdition m_edition = MovieEdition::identity;
    CMTimeRange m_clipRange = kCMTimeRangeZero;
    // Made at the first run, used by the worker alone.
    std::unique_ptr<TimeSplitter> m_splitter;
    std::unique_ptr<MovieThumbnailer> m_thumbnailer;
};
