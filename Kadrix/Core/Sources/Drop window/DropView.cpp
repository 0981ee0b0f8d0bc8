#include "Kadrix/Core/Sources/Drop window/DropView.h"

#include "Kadrix/Core/Sources/Application/DocumentController.h"
#include "OrbelFoundation/Core/Sources/Application/NSURL+Files.h"
#include "OrbelGraphics/Drawing/CGContext+Drawing.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Foundation/UTType.h"

#include <QTimer>
#include <QWindow>

#include <optional>
#include <string>
#include <vector>

namespace {

// The dragged paths, when the drag offers file names that read as a list of paths.
std::optional<std::vector<std::string>> draggedPaths(const NSDraggingInfo& info)
{
    const NSPasteboard pasteboard = info.draggingPasteboard();
    const std::vector<NSPasteboardType> types = pasteboard.types();
    if (std::find(types.begin(), types.end(), NSFilenamesPboardType) == types.end())
        return std::nullopt;
    return pasteboard.propertyListForType(NSFilenamesPboardType);
}

} // namespace

DropView::DropView(QWidget* parent) : NSView(parent)
{
    setUp();
}

DropView::DropView(CGRect frame) : NSView(frame)
{
    setUp();
}

DropView::~DropView() = default;

void DropView::setUp()
{
    registerForDraggedTypes({NSFilenamesPboardType});
}

NSDragOperation DropView::draggingEntered(const NSDraggingInfo& info)
{
    const auto paths = draggedPaths(info);
    if (!paths)
        return NSDragOperationNone;
    for (const std::string& path : *paths) {
        if (conformsToUTIID(NSURL::fileURLWithPath(path), kUTTypeMovie)) {
            // A second entry while animating replaces the timer: one timer at most.
            m_progressTimer = std::make_unique<QTimer>();
            m_progressTimer->setInterval(int(progressInterval * 1000));
            QObject::connect(m_progressTimer.get(), &QTimer::timeout, this, [this] { updateProgress(); });
            m_progressTimer->start();
            return NSDragOperationCopy;
        }
    }
    return NSDragOperationNone;
}

bool DropView::performDragOperation(const NSDraggingInfo& info)
{
    const auto paths = draggedPaths(info);
    if (!paths)
        return false;
    // Every location goes on, not only the movies: the controller decides what opens.
    DocumentController::sharedController()->openURLs(URLsFromPaths(*paths));
    return true;
}

void DropView::draggingExited(const NSDraggingInfo*)
{
    stopAnimation();
}

void DropView::draggingEnded(const NSDraggingInfo&)
{
    stopAnimation();
}

void DropView::stopAnimation()
{
    // The border keeps the phase it reached; the next drag goes on from there.
    m_progressTimer.reset();
}

void DropView::mouseDown(const NSEvent&)
{
    // The window has no title bar of its own look: dragging anywhere in it moves it.
    if (QWindow* handle = window() ? window()->windowHandle() : nullptr)
        handle->startSystemMove();
}

void DropView::updateProgress()
{
    m_progress += progressStep;
    setNeedsDisplay(true);
}

CGRect DropView::borderRect(CGRect bounds)
{
    return CGRectInset(bounds, borderInset, borderInset);
}

void DropView::drawRect(CGRect)
{
    CGContextRef context = CGContexts::getCurrentGraphicsContext();
    if (!context)
        return;
    const CGRect rect = borderRect(bounds());
    if (CGRectIsNull(rect))
        return;
    setLineWidth(*context, 1.0);
    // A faint solid frame, then the running dashes over it.
    setStrokeColorWithGray(*context, 0.0, 0.1);
    context->strokeRect(rect);
    setLineDash(*context, m_progress * dashPhaseFactor, {dashLength, dashLength}, 2);
    setStrokeColorWithGray(*context, 0.5, 1.0);
    context->strokeRect(rect);
}
