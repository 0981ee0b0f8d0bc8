/*
 * Offers files to a drop target before they exist and writes them when their data is asked for, or
 * earlier through startWriting. begin puts a PromiseMimeData into a QDrag; a request for the URLs
 * or for a type with a maker reaches Promise::fulfil, which starts the writer and waits until
 * finishIfComplete has gathered paths and URLs. The Promise is shared by the drag object and its
 * data, so either may go first. Makers have to be set before their type is requested.
 */
#include "Platform/AppKit/NSFilePromiseDrag.h"

#include "Platform/AppKit/NSSharingService.h"
#include "Platform/AppKit/NSURL+Qt.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/CoreGraphics/QtBridge.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "Platform/Foundation/Console.h"

#include <QCoreApplication>
#include <QDrag>
#include <QEventLoop>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

#include <cstdlib>

// What is promised, written at most once, whoever asks first.
struct NSFilePromiseDrag::Promise : std::enable_shared_from_this<Promise> {
    // Moves forward only. Written means that nothing more is awaited, not that files exist: a
    // folder that could not be made also ends there, with paths and urls empty.
    enum class Stage { Promised, Writing, Written };

    BackgroundWriter writer;
    std::map<QString, DataMaker> makers; // by MIME type
    Stage stage = Stage::Promised;
    // Completion needs both flags, because the writer may report its files complete before it has
    // returned their names.
    bool namesAnswered = false;
    bool filesComplete = false;
    std::string folder;
    std::vector<std::string> names;
    QList<QUrl> urls;
    std::vector<std::string> paths;
    std::map<QString, QByteArray> made;
    // Loops on the stacks of running fulfil calls; there can be several, since a waiting loop may
    // deliver another request.
    std::vector<QEventLoop*> waiting;

    void start()
    {
        if (stage != Stage::Promised)
            return;
        // Set before the writer runs, so a second start made meanwhile returns at the check above.
        stage = Stage::Writing;
        const std::string parent = promisesFolder();
        std::error_code error;
        // The error is not looked at here: without the parent folder, mkdtemp below fails and
        // reports it.
        std::filesystem::create_directories(parent, error);
        // Folders of drags dropped long ago: their targets have copied what they wanted.
        NSSharingService::removeOldFolders(parent, "drag-", std::chrono::hours(24));
        // A fresh folder of our own per drag (mode 700): names never clash with earlier drags
        // and no one else can slip a file in.
        std::string pattern = parent + "/drag-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            consolePrintLine("Cannot make a folder for dragged files in " + parent);
            // With both flags set the promise finishes with no files; otherwise fulfil would wait
            // forever.
            namesAnswered = filesComplete = true;
            finishIfComplete();
            return;
        }
        // mkdtemp has replaced the X's in place, so the pattern is now the real path.
        folder = pattern;
        // The writer may keep its callback for long; a weak pointer keeps that from holding the
        // promise alive, and a call after its end does nothing.
        const std::weak_ptr<Promise> weak = weak_from_this();
        names = writer(folder, [weak] {
            if (const auto self = weak.lock()) {
                self->filesComplete = true;
                self->finishIfComplete();
            }
        });
        // If the callback already ran inside the writer, it found this flag false and returned, so
        // the call below has to finish the work.
        namesAnswered = true;
        finishIfComplete();
    }

    void finishIfComplete()
    {
        // Called once for the names and once for the files; whichever comes second gets past this
        // test, and later calls stop at the stage.
        if (stage == Stage::Written || !namesAnswered || !filesComplete)
            return;
        for (const std::string& name : names) {
            // Only plain names: a writer cannot point the drop outside its folder.
            if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
                continue;
            const std::string path = folder + "/" + name;
            std::error_code error;
            // With an error code this answers false instead of throwing, so a file that failed to
            // be written is just left out.
            if (!std::filesystem::is_regular_file(path, error))
                continue;
            // Paths and URLs grow together and so share the order of the names.
            paths.push_back(path);
            urls.append(NSURLQt::qUrl(NSURL::fileURLWithPath(path, false)));
        }
        stage = Stage::Written;
        // quit only asks a loop to return; each fulfil removes its own entry later, so the list
        // does not change during this walk.
        for (QEventLoop* loop : waiting)
            loop->quit();
    }

    // Writes the files if no one has asked yet, and waits until they are complete.
    void fulfil()
    {
        start();
        while (stage != Stage::Written) {
            // Without an application object there is no Qt event loop to wait in, so the main
            // queue is run instead and the stage tested again after each call.
            if (!QCoreApplication::instance()) {
                dispatch_main_queue_run_until([this] { return stage == Stage::Written; }, 1.0);
                continue;
            }
            QEventLoop loop;
            waiting.push_back(&loop);
            loop.exec();
            // The loop is about to go out of scope, and finishIfComplete must not find a pointer
            // to it.
            waiting.erase(std::find(waiting.begin(), waiting.end(), &loop));
        }
    }

    // Waits for the files, then lets the type's maker turn their paths into bytes. A type without
    // a maker gets empty data at once and does not start the writing.
    QByteArray dataForType(const QString& type)
    {
        // A map iterator stays valid when other makers are added while fulfil runs the event loop.
        const auto maker = makers.find(type);
        if (maker == makers.end() || !maker->second)
            return {};
        fulfil();
        const auto found = made.find(type);
        if (found != made.end())
            return found->second;
        QByteArray data;
        if (const auto bytes = maker->second(paths))
            data = QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size()));
        // Kept even when the maker gave nothing, so a repeated request does not run it again.
        made[type] = data;
        return data;
    }
};

namespace {

// Holds the one runner for the whole program; while it is empty, drags go to the desktop.
NSFilePromiseDrag::SessionRunner& sessionRunner()
{
    static NSFilePromiseDrag::SessionRunner runner;
    return runner;
}

NSDragOperation operationOfAction(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction: return NSDragOperationCopy;
    case Qt::MoveAction: return NSDragOperationMove;
    case Qt::LinkAction: return NSDragOperationLink;
    default: return NSDragOperationNone;
    }
}

// The drag's picture: the images over their frames, as the source view shows its own area, and
// where the pointer holds it. Kept to a size a window may have, around the pointer.
QPixmap draggingPixmap(NSView& source, const std::vector<NSFilePromiseDrag::DraggingImage>& images, CGPoint pointer,
                       QPoint& hotSpot)
{
    constexpr qreal largestSide = 4096;
    // The pointer and frames are converted to the view's Qt coordinates, so the picture is laid
    // out as on screen.
    const QPointF hold = source.qtPointFromBounds(pointer);
    QRectF area;
    for (const auto& image : images)
        area = area.united(source.qtRectFromBounds(image.frame));
    // Leaves at most 2048 units on each side of the pointer: held at x = 3000, the picture spans
    // 952 to 5048 at most.
    area = area.intersected(QRectF(hold.x() - largestSide / 2, hold.y() - largestSide / 2, largestSide, largestSide));
    if (area.isEmpty())
        return {};
    // Rounds outwards so that no edge is cut: 10.4 to 20.2 becomes 10 to 21.
    area = area.toAlignedRect();
    const qreal ratio = std::max<qreal>(1, source.devicePixelRatioF());
    // Sized in device pixels but painted in view units: an area of 100 x 50 at ratio 2 makes a
    // pixmap of 200 x 100.
    QPixmap pixmap((area.size() * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(-area.topLeft());
    for (const auto& image : images) {
        const QRectF frame = source.qtRectFromBounds(image.frame);
        if (image.image)
            painter.drawImage(frame, QtBridge::toQImage(*image.image));
        else
            painter.fillRect(frame, QColor(128, 128, 128, 200));
    }
    painter.end();
    // Relative to the picture's corner: a pointer at (50, 40) over an area starting at (30, 30)
    // gives (20, 10).
    hotSpot = (hold - area.topLeft()).toPoint();
    return pixmap;
}

// Mime data that stores no content and produces it in retrieveData. Listing or testing formats
// does not start the writing, so a target can look at the types while the drag is still moving.
class PromiseMimeData : public QMimeData {
public:
    PromiseMimeData(std::shared_ptr<NSFilePromiseDrag::Promise> promise, QStringList announced)
        : m_promise(std::move(promise)), m_announced(std::move(announced))
    {
    }

    QStringList formats() const override
    {
        QStringList formats{QStringLiteral("text/uri-list")};
        for (const QString& type : m_announced)
            if (!formats.contains(type))
                formats << type;
        return formats;
    }
    bool hasFormat(const QString& type) const override { return formats().contains(type); }

protected:
    QVariant retrieveData(const QString& type, QMetaType meta) const override
    {
        // The drop may end the drag, and with it this data, while the files are awaited.
        const std::shared_ptr<NSFilePromiseDrag::Promise> promise = m_promise;
        if (type == QLatin1String("text/uri-list")) {
            promise->fulfil();
            QList<QVariant> urls;
            for (const QUrl& url : promise->urls)
                urls << url;
            // QMimeData accepts a list of URL variants for this type and encodes it itself when
            // bytes are wanted.
            return urls;
        }
        if (promise->makers.contains(type))
            return promise->dataForType(type);
        // Reached by announced types without a maker; this does not wait for the files.
        return QMimeData::retrieveData(type, meta);
    }

private:
    std::shared_ptr<NSFilePromiseDrag::Promise> m_promise;
    QStringList m_announced;
};

} // namespace

// Adapts a writer that finishes before returning: the callback is called while the names are still
// on their way back, the case namesAnswered exists for. An empty writer promises no files.
NSFilePromiseDrag::NSFilePromiseDrag(Writer writer, std::vector<std::string> announcedTypes)
    : NSFilePromiseDrag(
        [writer = std::move(writer)](const std::string& folder, const std::function<void()>& written) {
            std::vector<std::string> names = writer ? writer(folder) : std::vector<std::string>();
            written();
            return names;
        },
        std::move(announcedTypes))
{
}

NSFilePromiseDrag::NSFilePromiseDrag(BackgroundWriter writer, std::vector<std::string> announcedTypes)
    : m_promise(std::make_shared<Promise>()), m_announcedTypes(std::move(announcedTypes))
{
    m_promise->writer = std::move(writer);
    if (!m_promise->writer)
        m_promise->writer = [](const std::string&, const std::function<void()>& written) {
            written();
            return std::vector<std::string>();
        };
}

void NSFilePromiseDrag::setDataMaker(const std::string& type, DataMaker maker)
{
    // Keyed by the same MIME name that makeMimeData announces, so a target's request finds its
    // maker.
    m_promise->makers[QString::fromStdString(NSDraggingInfo::mimeTypeForPasteboardType(type))] = std::move(maker);
}

void NSFilePromiseDrag::startWriting()
{
    m_promise->start();
}

void NSFilePromiseDrag::setDraggingImages(std::vector<DraggingImage> images, CGPoint pointer)
{
    m_images = std::move(images);
    m_pointer = pointer;
}

std::string NSFilePromiseDrag::promisesFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString application =
        QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Kadrix") : QCoreApplication::applicationName();
    return QFile::encodeName(cache + QLatin1Char('/') + application + QStringLiteral("/Dragged files")).toStdString();
}

// Each call makes a new data object over the same Promise, so several of them still cause one
// writing.
std::unique_ptr<QMimeData> NSFilePromiseDrag::makeMimeData() const
{
    QStringList announced;
    for (const std::string& type : m_announcedTypes)
        announced << QString::fromStdString(NSDraggingInfo::mimeTypeForPasteboardType(type));
    return std::make_unique<PromiseMimeData>(m_promise, announced);
}

NSDragOperation NSFilePromiseDrag::begin(NSView* source, NSDragOperation allowed)
{
    if (!source)
        return NSDragOperationNone;
    Qt::DropActions actions;
    if (allowed & NSDragOperationCopy)
        actions |= Qt::CopyAction;
    if (allowed & NSDragOperationMove)
        actions |= Qt::MoveAction;
    // Generic is offered as a link too, and a link chosen by the target comes back as
    // NSDragOperationLink, not as Generic.
    if (allowed & (NSDragOperationLink | NSDragOperationGeneric))
        actions |= Qt::LinkAction;
    // A mask with none of these bits still offers a copy, so the drag has an action to run with.
    if (!actions)
        actions = Qt::CopyAction;
    auto* drag = new QDrag(source);
    // QDrag takes ownership of the data, hence the release.
    drag->setMimeData(makeMimeData().release());
    if (!m_images.empty()) {
        QPoint hotSpot;
        QPixmap pixmap = draggingPixmap(*source, m_images, m_pointer, hotSpot);
        if (!pixmap.isNull()) {
            drag->setPixmap(pixmap);
            drag->setHotSpot(hotSpot);
        }
    }
    // A copy, so the runner can be replaced during its own call.
    if (const SessionRunner runner = sessionRunner()) {
        const NSDragOperation operation = runner(*drag);
        // Qt disposes of a drag run with exec; one given to a runner never gets there and has to
        // be deleted here.
        drag->deleteLater();
        return operation;
    }
    return operationOfAction(drag->exec(actions, Qt::CopyAction));
}

NSFilePromiseDrag::SessionRunner NSFilePromiseDrag::setSessionRunner(SessionRunner runner)
{
    // The previous runner goes back to the caller, who can set it again afterwards.
    return std::exchange(sessionRunner(), std::move(runner));
}
