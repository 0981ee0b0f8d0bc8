#pragma once

#include "OrbelFoundation/Core/Sources/Text/ImageFormat.h"
#include "OrbelMovieKit/Core/Sources/Movie/MovieEdition.h"
#include "OrbelMovieKit/Core/Sources/Movie/TimeSplitter.h"
#include "OrbelMovieKit/Core/Sources/Task/AbstractTask.h"
#include "Platform/CoreGraphics/CGGeometry.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class MovieThumbnailer;

// The name keys: each stands for a piece of a frame's file name. Any other text in a task's
// name keys goes into the name as it is.
inline constexpr char OutputMovieNameKey[] = "<movie_name>"; // the movie's title
inline constexpr char OutputMovieExtensionKey[] = "<movie_extension>"; // the movie file's extension
inline constexpr char OutputImageExtensionKey[] = "<image_extension>"; // "png", "jpg", "tiff"
inline constexpr char OutputTimeHhmmssmsKey[] = "<time>"; // 00-01-02-500
inline constexpr char OutputTimeSecondsKey[] = "<time_sec>"; // whole seconds, rounded
inline constexpr char OutputFrameNumberKey[] = "<current_frame>"; // from 1
inline constexpr char OutputFrameCountKey[] = "<frames_count>";
inline constexpr char OutputDashKey[] = "-";
inline constexpr char OutputDotKey[] = ".";

// Writes a movie's frames, at the times of its splitter, as image files into the export
// folder, one file per time, named by the name keys. It can be stopped and cancelled between
// two frames, reports its progress after every frame (also one that failed), and declares one
// error per frame that cannot be made or written, going on with the next.
//
// The names come from outside input (the movie's title, the keys): they never leave the export
// folder, and a name over the file system's limit gives way in the title, keeping the time, the
// numbers and the extension; characters the folder's file system refuses (a FAT memory card)
// are replaced by "_". Each file appears under its name only once complete. With
// useAlternativeName each file takes a free name of its own (a name a file, a folder or a link
// has is taken), claimed as it is put in place, so that tasks on movies of the same title never
// write over each other nor over the user's files, and a frame that finds no free name fails;
// without it, a file replaces what has its name, but two frames of one run under one name fail
// the task. A run first clears the folder of what runs killed in the middle of a frame left.
//
// A movie that cannot be played fails the task with the movie layer's reason in the log.
class GrabsTask : public AbstractTask {
public:
    explicit GrabsTask(std::shared_ptr<Movie> movie, std::optional<NSURL> exportURL = std::nullopt);
    ~GrabsTask() override;

    static std::string name();
    std::string taskName() const override { return name(); }

    static const std::vector<std::string>& allOutputNameKeys();
    static const std::vector<std::string>& defaultOutputNameKeys();

    // Set before the task is handed to the manager. maxSize: the side of the square frames are
    // fitted into, in pixels; 0 for the movie's full size.
    CGFloat maxSize() const { return m_maxSize; }
    void setMaxSize(CGFloat size) { m_maxSize = size; }
    const TimeSplitter& splitter() const { return m_splitter; }
    void setSplitter(const TimeSplitter& splitter) { m_splitter = splitter; }
    ImageFormat format() const { return m_format; }
    void setFormat(ImageFormat format) { m_format = format; }
    const std::vector<std::string>& nameKeys() const { return m_nameKeys; }
    void setNameKeys(std::vector<std::string> keys) { m_nameKeys = std::move(keys); }
    const MovieEdition& edition() const { return m_edition; }
    void setEdition(const MovieEdition& edition) { m_edition = edition; }

    // The file name of frame `index` at `time`, before it is made safe for the disk.
    std::string imageNameForIndex(NSInteger index, const CMTime& time) const;
    // The same in pieces, the movie's title marked as the part that may be shortened.
    TaskOutputName::Pieces imageNamePiecesForIndex(NSInteger index, const CMTime& time) const;

    std::string className() const override { return "GrabsTask"; }

protected:
    bool checkSettings() override;
    void performTask() override;

private:
    void grabFrame(NSInteger index);

    CGFloat m_maxSize = 0;
    TimeSplitter m_splitter;
    ImageFormat m_format = ImageFormat::PNG;
    std::vector<std::string> m_nameKeys;
    MovieEdition m_edition = MovieEdition::identity;
    // Made at the first frame, used by the worker alone.
    std::unique_ptr<MovieThumbnailer> m_thumbnailer;
    // The names the run wrote when replacing (worker alone).
    std::set<std::string> m_writtenNames;
};
