#pragma once

#include "Kadrix/Core/Sources/Document/GrabItem.h"
#include "Kadrix/Core/Sources/Document/GrabsExportFailure.h"
#include "Kadrix/Core/Sources/Document/GrabsExporterDelegate.h"
#include "OrbelFoundation/Core/Sources/Text/ImageFormat.h"
#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Foundation/NSURL.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Renders grabs again from the movie, at their exact time with their edition, and writes them
// out: image files into a folder, files for grabs dragged out of the strip, or one animated
// GIF. Callers and the delegate are on the main thread; the work runs in the background and
// always tells its end once. Nothing can be cancelled.
//
// Renderings of one exporter take turns through one movie thumbnailer, so that grabs in time
// order decode on through their group of pictures; image files are encoded and written several
// at once while the next grabs are rendered, and still reported in list order.
//
// Names come from the movie's title, which is outside input: a name never leaves the folder it
// is written in, and when it is too long for the file system only the title gives way (at a
// character boundary): the grab's time and the extension stay whole; characters the folder's
// file system refuses (a FAT memory card) are replaced by "_". Two grabs of one export or drop
// never share a file. Every export and drop first clears the folder of what writers of ours
// killed in the middle of a file left there.
class GrabsExporter {
public:
    explicit GrabsExporter(MovieRef movie);
    ~GrabsExporter();
    GrabsExporter(const GrabsExporter&) = delete;
    GrabsExporter& operator=(const GrabsExporter&) = delete;

    const MovieRef& movie() const;

    // The format of image files and of their names' extension; PNG at first.
    ImageFormat format() const { return m_format; }
    void setFormat(ImageFormat format) { m_format = format; }

    std::shared_ptr<GrabsExporterDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<GrabsExporterDelegate>& delegate) { m_delegate = delegate; }

    // Why the export that ended last did not succeed, for the delegate to read in
    // grabsExporterDidFinish: of a failed write (folder, disk) if there was one, else of a grab
    // without a picture. None after a success.
    GrabsExportFailure failure() const { return m_failure; }

    // Writes an image file's bytes at a location, replacing what stands there: 0 when the whole
    // file stands there, else the errno of the failure. The writer of exports into a folder; the
    // exporter's own writes through ReplacingFileWriter, another (a disk that fills up) may be set
    // while no export runs. Drops never replace, and always claim their names through
    // ReplacingFileWriter.
    using FileWriter = std::function<int(std::span<const std::uint8_t> bytes, const std::filesystem::path& path)>;
    void setFileWriter(FileWriter writer);

    // "Holiday-00-01-05-500.png": the title, "-", the time's name form and the format's dotted
    // extension. The name as made; writing makes it safe for the folder.
    std::string fileNameForItem(const GrabItem& item) const;

    // The grab at full size, handed to the completion on the main queue; none when it cannot be
    // rendered. The delegate is not told.
    void imageForItem(const GrabItemRef& item, std::function<void(CGImageRef)> completion);

    // One image file per grab in the folder; a file of the same name is replaced, but two grabs
    // of the export never land on one name (the later ones take " (n)" names).
    void exportItems(const std::vector<GrabItemRef>& items, const NSURL& folder);
    // Chooses a free name in the folder for each grab (files there stay untouched), answers the
    // names at once and writes the files in the background. Each file claims its name only as it
    // is put in place: when something took the name meanwhile, the file takes the next free
    // " (n)" name that no other grab of the drop was given, and when a name cannot be claimed for
    // another reason (no space, no permission) that grab fails; nothing is ever replaced. The
    // start is told before returning.
    // `written` runs on the main queue once every file is complete or has failed, after the
    // delegate heard the end, also when the exporter has gone by then: whoever hands the files
    // on waits for it.
    std::vector<std::string> dropItems(const std::vector<GrabItemRef>& items, const NSURL& folder,
                                       std::function<void()> written = {});
    // One animated GIF at the location, a frame per grab in list order, looping forever, each
    // frame shown "TimeLapseInterval" seconds (0.1 when unset) and fitted into a square of side
    // "TimeLapseMaxSizeKey" (0 or unset: full size).
    void exportItemsAsGIF(const std::vector<GrabItemRef>& items, const NSURL& fileURL);

private:
    struct Renderer;
    std::shared_ptr<Renderer> m_renderer;
    ImageFormat m_format = ImageFormat::PNG;
    std::weak_ptr<GrabsExporterDelegate> m_delegate;
    GrabsExportFailure m_failure = GrabsExportFailure::None;
};
