#include "Kadrix/Core/Sources/Document/GrabsExporter.h"

#include "Kadrix/Core/Sources/Document/ApplicationConstants.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Proxy.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDBlock.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDQueue.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDSemaphore.h"
#include "OrbelGraphics/Drawing/CGImage+Writing.h"
#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelGraphics/Writers/GIFImageWriter.h"
#include "OrbelMovieKit/Core/Sources/Movie/MovieThumbnailer.h"
#include "OrbelMovieKit/Core/Sources/Task/TaskOutputName.h"
#include "Platform/Foundation/Console.h"
#include "Platform/ImageIO/ReplacingFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sched.h>
#include <set>

namespace {

// The cores this process may run on (its affinity), not the machine's.
std::size_t usableCoreCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
}

// "Holiday" and "-00-01-05-500.png": when the whole is too long for the file system, the title
// gives way; the time, which tells the grabs apart, and the extension stay whole.
TaskOutputName::Pieces namePieces(const std::string& title, const GrabItem& item, ImageFormat format)
{
    return {{title, true}, {"-" + hhmmssmsName(item.time()) + dottedFileExtension(format), false}};
}

// A name chosen among the candidates of a grab's name pieces (TaskOutputName::candidate).
struct Candidate {
    int index;
    std::string name;
};

// The first candidate from `from` on that `taken` refuses not; none when the name is refused or
// every candidate is taken.
std::optional<Candidate> firstCandidate(const TaskOutputName::Pieces& pieces, const TaskOutputName::Rules& rules,
                                        int from, const std::function<bool(const std::string&)>& taken)
{
    for (int n = from; n < TaskOutputName::mostAlternatives; ++n) {
        auto name = TaskOutputName::candidate(pieces, rules, n);
        if (!name)
            return std::nullopt;
        if (!taken(*name))
            return Candidate{n, std::move(*name)};
    }
    return std::nullopt;
}

bool entryExists(const NSURL& folder, const std::string& name)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(folder.URLByAppendingPathComponent(name).path(), error);
    return std::filesystem::exists(status);
}

double timeLapseInterval()
{
    const auto interval = Defaults[TimeLapseInterval].doubleValue();
    return interval && std::isfinite(*interval) && *interval >= 0 ? *interval : defaultTimeLapseInterval;
}

CGFloat timeLapseMaximumSide()
{
    const auto side = Defaults[TimeLapseMaxSizeKey].cgfloatValue();
    return side && std::isfinite(*side) && *side > 0 ? *side : 0;
}

// A writer of a file at the location, or none with the errno that says why, after the image
// writer's console line. The folder is cleaned once per export, not once per file.
std::unique_ptr<ReplacingFileWriter> createWriter(const std::filesystem::path& path, int& errorNumber,
                                                  bool claimsItsName)
{
    errorNumber = 0;
    auto file =
        ReplacingFileWriter::create(path, {.cleansFolder = false, .claimsItsName = claimsItsName}, &errorNumber);
    if (!file) {
        consolePrintLine("CGImageDestinationCreateWithURL cannot create dest at URL "
                         + NSURL::fileURLWithPath(path.string()).absoluteString());
        if (errorNumber == 0)
            errorNumber = EIO;
    }
    return file;
}

int errorOf(const ReplacingFileWriter& file)
{
    return file.errorNumber() != 0 ? file.errorNumber() : EIO;
}

// Writes the bytes as the file, replacing what stands there only once they are all written.
int writeReplacingFile(std::span<const std::uint8_t> bytes, const std::filesystem::path& path)
{
    int errorNumber = 0;
    const auto file = createWriter(path, errorNumber, false);
    if (!file)
        return errorNumber;
    if (file->write(bytes) && file->commit())
        return 0;
    return errorOf(*file);
}

// Where a dropped grab's file goes: the candidate of its name that the drop was told, or, when
// something else took that name before the file was in place, the next candidate at which
// nothing stands and that no other file of the drop was given. Nothing is ever replaced.
struct DropPlacement {
    NSURL folder;
    TaskOutputName::Pieces pieces;
    TaskOutputName::Rules rules;
    Candidate answered;
    std::shared_ptr<const std::set<std::string>> given; // every name the drop was told
};

// Writes the bytes and claims the file's name as it is put in place: 0 when the file stands
// under one of its candidates, else the errno of the failure (EEXIST: every candidate taken).
// A failure other than a taken name stops at once: no other name is tried for it.
int writeClaimedFile(std::span<const std::uint8_t> bytes, const DropPlacement& placement)
{
    const auto location = [&](const std::string& name) {
        return placement.folder.URLByAppendingPathComponent(name).path();
    };
    int errorNumber = 0;
    const auto file = createWriter(location(placement.answered.name), errorNumber, true);
    if (!file)
        return errorNumber;
    if (!file->write(bytes))
        return errorOf(*file);
    std::optional<Candidate> candidate = placement.answered;
    while (candidate) {
        switch (file->claim(location(candidate->name))) {
        case ReplacingFileWriter::Claim::Claimed: return 0;
        case ReplacingFileWriter::Claim::Failed: return errorOf(*file);
        case ReplacingFileWriter::Claim::Taken: break;
        }
        candidate = firstCandidate(placement.pieces, placement.rules, candidate->index + 1,
                                   [&](const std::string& name) { return placement.given->contains(name); });
    }
    return EEXIST;
}

// Of two causes for one export's failure, the one the user can act on first: a folder or disk
// that refuses files stops every grab, a grab without a picture only itself.
GrabsExportFailure worse(GrabsExportFailure kept, GrabsExportFailure found)
{
    if (kept == GrabsExportFailure::None
        || (kept == GrabsExportFailure::FrameUnreadable && found != GrabsExportFailure::None))
        return found;
    return kept;
}

} // namespace

// What the background work shares with the exporter. `owner` is read and cleared on the main
// thread only: delegate calls made after the exporter went are dropped.
struct GrabsExporter::Renderer {
    MovieRef movie;
    GrabsExporter* owner = nullptr;
    // Encoded images waiting for their turn to be reported, at most: each holds a full picture.
    const std::size_t writesInFlight = 2 * usableCoreCount();

    std::once_flag once;
    std::optional<GCDQueue> queue;
    std::unique_ptr<MovieThumbnailer> thumbnailer; // used on `queue` only
    FileWriter fileWriter = writeReplacingFile; // set while no export runs

    // Writes one image file's bytes: 0 or the errno of the failure.
    using ImageWriter = std::function<int(std::span<const std::uint8_t> bytes)>;

    GCDQueue& exporterQueue()
    {
        std::call_once(once, [this] {
            queue = GCDQueue::createSerial(MB->bundleIdentifier().value_or("Kadrix") + ".exporterQueue");
        });
        return *queue;
    }

    // The grab fitted into a square of `side` (0: full size); none when it cannot be rendered.
    // Renderings take turns through one thumbnailer: grabs mostly come in time order, and a
    // thumbnailer asked for a later time in the same group of pictures decodes on instead of
    // seeking back, its decoder using the cores.
    CGImageRef render(const GrabItem& item, CGFloat side)
    {
        CGImageRef image;
        exporterQueue().sync([&] {
            if (!thumbnailer)
                thumbnailer = std::make_unique<MovieThumbnailer>(*movie);
            thumbnailer->setEdition(item.edition());
            thumbnailer->setMaximumSize(CGSize{side, side});
            image = thumbnailer->imageAtAccurateTime(item.time());
        });
        return image;
    }

    // Runs `call` with the delegate synchronously on the main queue, when both are still there.
    void tellDelegate(const std::weak_ptr<GrabsExporterDelegate>& delegate,
                      const std::function<void(GrabsExporterDelegate&, GrabsExporter&)>& call)
    {
        GCDBlock::sync(GCDQueue::Main(), [&] {
            const auto target = delegate.lock();
            if (target && owner)
                call(*target, *owner);
        });
    }

    void tellProgress(const std::weak_ptr<GrabsExporterDelegate>& delegate, std::size_t position, std::size_t count)
    {
        const double progress = static_cast<double>(position + 1) / static_cast<double>(count);
        tellDelegate(delegate, [progress](GrabsExporterDelegate& target, GrabsExporter& exporter) {
            target.grabsExporterDidUpdateProgress(exporter, progress);
        });
    }

    void tellFinish(const std::weak_ptr<GrabsExporterDelegate>& delegate, GrabsExportFailure failure)
    {
        tellDelegate(delegate, [failure](GrabsExporterDelegate& target, GrabsExporter& exporter) {
            exporter.m_failure = failure;
            target.grabsExporterDidFinish(exporter, failure == GrabsExportFailure::None);
        });
    }

    void tellStart(const std::weak_ptr<GrabsExporterDelegate>& delegate)
    {
        tellDelegate(delegate, [](GrabsExporterDelegate& target, GrabsExporter& exporter) {
            target.grabsExporterDidStart(exporter);
        });
    }

    // Renders every grab at full size and hands its bytes in `format` to its writer, which
    // answers 0 or the errno of its failure (none: the name was unusable, a failure). A grab
    // that cannot be rendered prints `failureLine(i)`; one that cannot be written prints the
    // writer's own line. Either makes the export fail: the answer is why (None when everything
    // was written).
    //
    // Encoding costs as much as decoding: the files are encoded and written on the utility
    // queue, several at once, while the next grabs are rendered; they are still reported one
    // after the other in list order.
    GrabsExportFailure writeImages(const std::vector<GrabItemRef>& items, const std::vector<ImageWriter>& writers,
                                   ImageFormat format, const std::weak_ptr<GrabsExporterDelegate>& delegate,
                                   const std::function<std::string(std::size_t)>& failureLine)
    {
        const std::size_t count = items.size();
        // Shared with the writers: one may still be inside signal() when its waiter goes on.
        struct Writes {
            explicit Writes(std::size_t count) : done(count), failures(count, GrabsExportFailure::None) {}
            std::vector<GCDSemaphore> done;
            std::vector<GrabsExportFailure> failures;
        };
        const auto writes = std::make_shared<Writes>(count);
        std::vector<char> rendered(count, 0);
        GrabsExportFailure failure = GrabsExportFailure::None;
        std::size_t reported = 0;
        const auto reportNext = [&] {
            const std::size_t i = reported++;
            if (!rendered[i]) {
                consolePrintLine(failureLine(i));
                failure = worse(failure, GrabsExportFailure::FrameUnreadable);
            } else {
                failure = worse(failure, writes->failures[i]);
            }
            tellProgress(delegate, i, count);
        };
        for (std::size_t i = 0; i < count; ++i) {
            while (i - reported >= writesInFlight) {
                writes->done[reported].wait();
                reportNext();
            }
            const CGImageRef image = render(*items[i], 0);
            rendered[i] = image != nullptr;
            if (image && writers[i]) {
                GCDBlock::async(GCDQueue::Utility(), [writes, image, format, i, writer = writers[i]] {
                    const auto bytes = dataForFormat(*image, format);
                    writes->failures[i] =
                        !bytes ? GrabsExportFailure::WriteFailed : grabsExportFailureForError(writer(*bytes));
                    writes->done[i].signal();
                });
            } else {
                if (image) // no usable name in the folder
                    writes->failures[i] = GrabsExportFailure::WriteFailed;
                writes->done[i].signal();
            }
            while (reported <= i && writes->done[reported].wait(0.0) == 0)
                reportNext();
        }
        while (reported < count) {
            writes->done[reported].wait();
            reportNext();
        }
        return failure;
    }
};

GrabsExporter::GrabsExporter(MovieRef movie) : m_renderer(std::make_shared<Renderer>())
{
    m_renderer->movie = std::move(movie);
    m_renderer->owner = this;
}

GrabsExporter::~GrabsExporter()
{
    m_renderer->owner = nullptr;
}

const MovieRef& GrabsExporter::movie() const
{
    return m_renderer->movie;
}

void GrabsExporter::setFileWriter(FileWriter writer)
{
    m_renderer->fileWriter = writer ? std::move(writer) : FileWriter(writeReplacingFile);
}

std::string GrabsExporter::fileNameForItem(const GrabItem& item) const
{
    std::string name;
    for (const auto& piece : namePieces(m_renderer->movie->title(), item, m_format))
        name += piece.text;
    return name;
}

void GrabsExporter::imageForItem(const GrabItemRef& item, std::function<void(CGImageRef)> completion)
{
    GCDBlock::async(GCDQueue::Utility(), [renderer = m_renderer, item, completion = std::move(completion)] {
        CGImageRef image = renderer->render(*item, 0);
        GCDBlock::async(GCDQueue::Main(), [completion, image] {
            if (completion)
                completion(image);
        });
    });
}

void GrabsExporter::exportItems(const std::vector<GrabItemRef>& items, const NSURL& folder)
{
    std::vector<TaskOutputName::Pieces> pieces;
    for (const auto& item : items)
        pieces.push_back(namePieces(m_renderer->movie->title(), *item, m_format));
    GCDBlock::async(
        GCDQueue::Utility(), [renderer = m_renderer, delegate = m_delegate, format = m_format, items, folder, pieces] {
            renderer->tellStart(delegate);
            // What exports killed in the middle of a file left there goes first.
            ReplacingFileWriter::removeAbandonedTemporaries(folder.path());
            // Files already in the folder are replaced, as asked; only two grabs of this export
            // (the same millisecond) must not land on one file.
            const auto rules = TaskOutputName::rulesForFolder(folder);
            std::set<std::string> used;
            std::vector<Renderer::ImageWriter> writers;
            for (const auto& name : pieces) {
                const auto chosen = firstCandidate(
                    name, rules, -1, [&](const std::string& candidate) { return used.contains(candidate); });
                if (!chosen) {
                    writers.emplace_back();
                    continue;
                }
                used.insert(chosen->name);
                writers.emplace_back(
                    [writer = renderer->fileWriter, path = folder.URLByAppendingPathComponent(chosen->name).path()](
                        std::span<const std::uint8_t> bytes) { return writer(bytes, path); });
            }
            const GrabsExportFailure failure =
                renderer->writeImages(items, writers, format, delegate, [&](std::size_t i) {
                    return "Couldn't write item " + items[i]->description() + " to dest URL " + folder.absoluteString();
                });
            renderer->tellFinish(delegate, failure);
        });
}

std::vector<std::string> GrabsExporter::dropItems(const std::vector<GrabItemRef>& items, const NSURL& folder,
                                                  std::function<void()> written)
{
    // The drop is told from the calling (main) thread, before the names go back.
    if (const auto target = m_delegate.lock())
        target->grabsExporterDidStart(*this);
    // The names told are free now; each file claims its name only as it is put in place, so
    // that one appearing meanwhile is never replaced.
    const auto rules = TaskOutputName::rulesForFolder(folder);
    const auto given = std::make_shared<std::set<std::string>>();
    std::vector<std::optional<DropPlacement>> placements;
    std::vector<std::string> names;
    for (const auto& item : items) {
        TaskOutputName::Pieces pieces = namePieces(m_renderer->movie->title(), *item, m_format);
        auto chosen = firstCandidate(pieces, rules, -1, [&](const std::string& candidate) {
            return given->contains(candidate) || entryExists(folder, candidate);
        });
        if (!chosen) {
            names.push_back(fileNameForItem(*item));
            placements.emplace_back();
            continue;
        }
        names.push_back(chosen->name);
        given->insert(chosen->name);
        placements.push_back(DropPlacement{folder, std::move(pieces), rules, std::move(*chosen), given});
    }
    std::vector<Renderer::ImageWriter> writers;
    for (const auto& placement : placements) {
        if (placement)
            writers.emplace_back([placement = *placement](std::span<const std::uint8_t> bytes) {
                return writeClaimedFile(bytes, placement);
            });
        else
            writers.emplace_back();
    }
    GCDBlock::async(GCDQueue::Utility(),
                    [renderer = m_renderer, delegate = m_delegate, format = m_format, items, folder, names, writers,
                     written = std::move(written)] {
                        // What drops killed in the middle of a file left there goes first.
                        ReplacingFileWriter::removeAbandonedTemporaries(folder.path());
                        const GrabsExportFailure failure =
                            renderer->writeImages(items, writers, format, delegate, [&](std::size_t i) {
                                const NSURL location =
                                    writers[i] ? folder.URLByAppendingPathComponent(names[i]) : folder;
                                return "Couldn't drop item " + items[i]->description() + " to file URL "
                                    + location.absoluteString();
                            });
                        renderer->tellFinish(delegate, failure);
                        if (written)
                            GCDBlock::async(GCDQueue::Main(), written);
                    });
    return names;
}

void GrabsExporter::exportItemsAsGIF(const std::vector<GrabItemRef>& items, const NSURL& fileURL)
{
    GCDBlock::async(GCDQueue::Utility(), [renderer = m_renderer, delegate = m_delegate, items, fileURL] {
        renderer->tellStart(delegate);
        const double delay = timeLapseInterval();
        const CGFloat side = timeLapseMaximumSide();
        const std::size_t count = items.size();
        // No frame makes no GIF: nothing is written, and nothing went wrong.
        if (count == 0) {
            renderer->tellFinish(delegate, GrabsExportFailure::None);
            return;
        }
        GIFImageWriter writer(static_cast<long>(count), 0);
        writer.startWritingAtFileURL(fileURL);
        GrabsExportFailure failure = GrabsExportFailure::None;
        for (std::size_t i = 0; i < count; ++i) {
            if (const CGImageRef frame = renderer->render(*items[i], side)) {
                writer.addImage(frame, delay);
            } else {
                consolePrintLine("Couldn't generate GIF image for item " + items[i]->description());
                failure = worse(failure, GrabsExportFailure::FrameUnreadable);
            }
            renderer->tellProgress(delegate, i, count);
        }
        // A file without frames fails too, though no write did: its grabs had no picture.
        if (!writer.finishWriting()) {
            const GrabsExportFailure cause = grabsExportFailureForError(writer.fileErrorNumber());
            if (cause != GrabsExportFailure::None)
                failure = worse(failure, cause);
            else if (failure == GrabsExportFailure::None)
                failure = GrabsExportFailure::WriteFailed;
        }
        renderer->tellFinish(delegate, failure);
    });
}
