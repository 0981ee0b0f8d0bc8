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

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sched.h>
#include <set>

namespace {

// Enough alternatives for any folder a person fills; past this the name is taken as unusable.
constexpr int mostAlternatives = 100000;

// The cores this process may run on (its affinity), not the machine's.
std::size_t usableCoreCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
}

// The location for `name` in the folder: the name made safe for it, or, when `taken` refuses
// that, the first of "stem (0).ext", "stem (1).ext"... that it accepts, the stem shortened so
// that each candidate fits the file system. None when the name is unusable.
std::optional<NSURL> distinctLocation(const NSURL& folder, const std::string& name, const std::string& extension,
                                      const std::function<bool(const std::string&)>& taken)
{
    const auto first = TaskOutputName::locationInFolder(folder, name);
    if (!first)
        return std::nullopt;
    const std::string chosen = first->lastPathComponent();
    if (!taken(chosen))
        return first;
    const bool keepsExtension = chosen.size() > extension.size() && chosen.ends_with(extension);
    const std::string kept = keepsExtension ? extension : std::string();
    const std::string stem = chosen.substr(0, chosen.size() - kept.size());
    const std::size_t limit = TaskOutputName::nameLimit(folder);
    for (int n = 0; n < mostAlternatives; ++n) {
        const std::string mark = " (" + std::to_string(n) + ")";
        const std::size_t fixed = mark.size() + kept.size();
        const std::string candidate = TaskOutputName::truncatedUTF8(stem, limit > fixed ? limit - fixed : 0) + mark + kept;
        if (!taken(candidate))
            return folder.URLByAppendingPathComponent(candidate);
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

} // namespace

// What the background work shares with the exporter. `owner` is read and cleared on the main
// thread only: delegate calls made after the exporter went are dropped.
struct GrabsExporter::Renderer {
    MovieRef movie;
    GrabsExporter* owner = nullptr;
    const std::size_t width = usableCoreCount();

    std::once_flag once;
    std::optional<GCDQueue> queue;
    std::mutex mutex; // the idle thumbnailers
    std::vector<std::unique_ptr<MovieThumbnailer>> idleThumbnailers;

    GCDQueue& exporterQueue()
    {
        std::call_once(once, [this] {
            queue = GCDQueue::createConcurrent(MB->bundleIdentifier().value_or("Kadrix") + ".exporterQueue");
        });
        return *queue;
    }

    // The grab fitted into a square of `side` (0: full size); none when it cannot be rendered.
    // A thumbnailer serves one request at a time: each rendering borrows an idle one.
    CGImageRef render(const GrabItem& item, CGFloat side)
    {
        std::unique_ptr<MovieThumbnailer> thumbnailer;
        {
            std::lock_guard lock(mutex);
            if (!idleThumbnailers.empty()) {
                thumbnailer = std::move(idleThumbnailers.back());
                idleThumbnailers.pop_back();
            }
        }
        if (!thumbnailer)
            thumbnailer = std::make_unique<MovieThumbnailer>(*movie);
        thumbnailer->setEdition(item.edition());
        thumbnailer->setMaximumSize(CGSize{side, side});
        CGImageRef image = thumbnailer->imageAtAccurateTime(item.time());
        std::lock_guard lock(mutex);
        idleThumbnailers.push_back(std::move(thumbnailer));
        return image;
    }

    // Runs `work` for every position and `report` for every position in list order, each once
    // its work is done. The list is cut into one run of neighbouring grabs per core, each run
    // worked through in order by one thumbnailer: grabs are mostly in time order, and a
    // thumbnailer asked for a later time in the same group of pictures decodes on instead of
    // seeking again.
    void inOrder(std::size_t count, const std::function<void(std::size_t)>& work,
                 const std::function<void(std::size_t)>& report)
    {
        if (count == 0)
            return;
        const std::size_t runs = std::min(width, count);
        // Shared with the workers: a worker may still be inside signal() when the waiter below
        // wakes and returns.
        const auto done = std::make_shared<std::vector<GCDSemaphore>>(count);
        for (std::size_t run = 0; run < runs; ++run) {
            const std::size_t begin = count * run / runs;
            const std::size_t end = count * (run + 1) / runs;
            exporterQueue().async([&work, done, begin, end] {
                for (std::size_t i = begin; i < end; ++i) {
                    work(i);
                    (*done)[i].signal();
                }
            });
        }
        for (std::size_t i = 0; i < count; ++i) {
            (*done)[i].wait();
            report(i);
        }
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

    void tellFinish(const std::weak_ptr<GrabsExporterDelegate>& delegate, bool success)
    {
        tellDelegate(delegate, [success](GrabsExporterDelegate& target, GrabsExporter& exporter) {
            target.grabsExporterDidFinish(exporter, success);
        });
    }

    void tellStart(const std::weak_ptr<GrabsExporterDelegate>& delegate)
    {
        tellDelegate(delegate, [](GrabsExporterDelegate& target, GrabsExporter& exporter) {
            target.grabsExporterDidStart(exporter);
        });
    }

    // Renders every grab at full size and writes it in `format` at its location (none: the
    // name was unusable, a failure). A grab that cannot be rendered prints `failureLine(i)`; one
    // that cannot be written prints the writer's own line. Either makes the export fail.
    bool writeImages(const std::vector<GrabItemRef>& items, const std::vector<std::optional<NSURL>>& locations,
                     ImageFormat format, const std::weak_ptr<GrabsExporterDelegate>& delegate,
                     const std::function<std::string(std::size_t)>& failureLine)
    {
        const std::size_t count = items.size();
        std::vector<char> rendered(count, 0);
        std::vector<char> written(count, 0);
        bool success = true;
        inOrder(
            count,
            [&](std::size_t i) {
                const CGImageRef image = render(*items[i], 0);
                rendered[i] = image != nullptr;
                if (image && locations[i])
                    written[i] = writeAsFormat(*image, format, *locations[i]);
            },
            [&](std::size_t i) {
                if (!rendered[i]) {
                    consolePrintLine(failureLine(i));
                    success = false;
                } else if (!written[i]) {
                    success = false;
                }
                tellProgress(delegate, i, count);
            });
        return success;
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

std::string GrabsExporter::fileNameForItem(const GrabItem& item) const
{
    return m_renderer->movie->title() + "-" + hhmmssmsName(item.time()) + dottedFileExtension(m_format);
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
    std::vector<std::string> names;
    for (const auto& item : items)
        names.push_back(fileNameForItem(*item));
    const std::string extension = dottedFileExtension(m_format);
    GCDBlock::async(GCDQueue::Utility(), [renderer = m_renderer, delegate = m_delegate, format = m_format, items,
                                          folder, names, extension] {
        renderer->tellStart(delegate);
        // Files already in the folder are replaced, as asked; only two grabs of this export
        // (the same millisecond) must not land on one file.
        std::set<std::string> used;
        std::vector<std::optional<NSURL>> locations;
        for (const auto& name : names) {
            auto location = distinctLocation(folder, name, extension,
                                             [&](const std::string& candidate) { return used.contains(candidate); });
            if (location)
                used.insert(location->lastPathComponent());
            locations.push_back(std::move(location));
        }
        const bool success = renderer->writeImages(items, locations, format, delegate, [&](std::size_t i) {
            return "Couldn't write item " + items[i]->description() + " to dest URL " + folder.absoluteString();
        });
        renderer->tellFinish(delegate, success);
    });
}

std::vector<std::string> GrabsExporter::dropItems(const std::vector<GrabItemRef>& items, const NSURL& folder)
{
    // The drop is told from the calling (main) thread, before the names go back.
    if (const auto target = m_delegate.lock())
        target->grabsExporterDidStart(*this);
    const std::string extension = dottedFileExtension(m_format);
    std::set<std::string> used;
    std::vector<std::optional<NSURL>> locations;
    std::vector<std::string> names;
    for (const auto& item : items) {
        const std::string name = fileNameForItem(*item);
        auto location = distinctLocation(folder, name, extension, [&](const std::string& candidate) {
            return used.contains(candidate) || entryExists(folder, candidate);
        });
        names.push_back(location ? location->lastPathComponent() : name);
        if (location)
            used.insert(location->lastPathComponent());
        locations.push_back(std::move(location));
    }
    GCDBlock::async(GCDQueue::Utility(), [renderer = m_renderer, delegate = m_delegate, format = m_format, items,
                                          folder, locations] {
        const bool success = renderer->writeImages(items, locations, format, delegate, [&](std::size_t i) {
            const NSURL& location = locations[i] ? *locations[i] : folder;
            return "Couldn't drop item " + items[i]->description() + " to file URL " + location.absoluteString();
        });
        renderer->tellFinish(delegate, success);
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
            renderer->tellFinish(delegate, true);
            return;
        }
        GIFImageWriter writer(static_cast<long>(count), 0);
        writer.startWritingAtFileURL(fileURL);
        std::vector<CGImageRef> frames(count);
        bool success = true;
        renderer->inOrder(
            count, [&](std::size_t i) { frames[i] = renderer->render(*items[i], side); },
            [&](std::size_t i) {
                if (frames[i]) {
                    writer.addImage(frames[i], delay);
                    frames[i].reset();
                } else {
                    consolePrintLine("Couldn't generate GIF image for item " + items[i]->description());
                    success = false;
                }
                renderer->tellProgress(delegate, i, count);
            });
        success = writer.finishWriting() && success;
        renderer->tellFinish(delegate, success);
    });
}
