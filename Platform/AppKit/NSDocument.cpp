#include "Platform/AppKit/NSDocument.h"

#include "Platform/AppKit/NSDocumentController.h"
#include "Platform/AppKit/NSRestorationStore.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/NSDate.h"
#include "Platform/Foundation/NSNotificationCenter.h"

#include <algorithm>
#include <atomic>

namespace {
std::string newRestorationIdentifier()
{
    static std::atomic<unsigned long> counter{0};
    // Unique across runs as well: a restored document keeps its old identifier, and a new one
    // must not take it.
    return std::to_string(static_cast<unsigned long long>(NSDate().timeIntervalSince1970() * 1000.0)) + "-"
        + std::to_string(++counter);
}

// Makes the document's window by running its form's loader when the window is first asked for.
class NSDocumentWindowController final : public NSWindowController {
public:
    explicit NSDocumentWindowController(NSDocument& document) : m_document(&document) {}
    std::string className() const override { return "NSWindowController"; }

    void loadWindow() override
    {
        if (NSDocument* document = m_document.get()) {
            document->windowControllerWillLoadNib(this);
            document->loadWindowNib(*this);
        }
    }
    void windowDidLoad() override
    {
        if (NSDocument* document = m_document.get())
            document->windowControllerDidLoadNib(this);
    }

private:
    NSWeak<NSDocument> m_document;
};
} // namespace

NSDocument::NSDocument() : m_restorationIdentifier(newRestorationIdentifier()) {}

NSDocument::~NSDocument()
{
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    NSRestorationStore::shared().documentDidClose(this);
    // The controllers delete their windows; the windows must not call back into a document
    // that is going.
    for (auto& controller : m_windowControllers)
        controller->setDocument(nullptr);
}

bool NSDocument::initWithContentsOfURL(const NSURL& url, const std::string& typeName, NSError* error)
{
    m_fileURL = url;
    m_fileType = typeName;
    return readFromURL(url, typeName, error);
}

bool NSDocument::readFromURL(const NSURL& url, const std::string&, NSError* error)
{
    if (error)
        *error = NSError("NSCocoaErrorDomain", 256,
                         "The document \u201c" + url.lastPathComponent() + "\u201d could not be opened.");
    return false;
}

std::string NSDocument::displayName() const
{
    if (m_fileURL.isEmpty())
        return "Untitled";
    return m_fileURL.lastPathComponent();
}

void NSDocument::makeWindowControllers()
{
    if (windowNibName().empty())
        return;
    addWindowController(std::make_unique<NSDocumentWindowController>(*this));
}

void NSDocument::loadWindowNib(NSWindowController&) {}

void NSDocument::addWindowController(std::unique_ptr<NSWindowController> controller)
{
    if (!controller)
        return;
    controller->setDocument(this);
    m_windowControllers.push_back(std::move(controller));
}

std::vector<NSWindowController*> NSDocument::windowControllers() const
{
    std::vector<NSWindowController*> controllers;
    for (const auto& controller : m_windowControllers)
        controllers.push_back(controller.get());
    return controllers;
}

void NSDocument::showWindows()
{
    // Documents opened one after another step down the screen, so that none hides another whole.
    static int cascade = 0;
    constexpr int cascadeSteps = 8;
    constexpr CGFloat cascadeStep = 24.0;
    const bool place = !m_windowsPlaced;
    m_windowsPlaced = true;
    for (auto& controller : m_windowControllers) {
        NSWindow* window = controller->window();
        if (!window)
            continue;
        if (place) {
            window->center();
            const CGFloat offset = cascadeStep * (cascade++ % cascadeSteps);
            const CGRect frame = window->frame();
            window->setFrameOrigin(CGPointMake(frame.origin.x + offset, frame.origin.y - offset));
        }
        // Closing the window from the title bar ends the document; one registration per window.
        NSNotificationCenter::defaultCenter()->removeObserver(this, std::string(NSWindowWillCloseNotification), window);
        NSNotificationCenter::defaultCenter()->addObserver(
            this, [this, window](const NSNotification&) { windowWillClose(window); },
            std::string(NSWindowWillCloseNotification), window);
        controller->showWindow(this);
    }
}

NSWindow* NSDocument::windowForSheet() const
{
    for (const auto& controller : m_windowControllers)
        if (controller->isWindowLoaded())
            return controller->window();
    return nullptr;
}

void NSDocument::windowWillClose(NSWindow*)
{
    if (m_closed || m_closeScheduled)
        return;
    // The window is inside its own close: the document (and with it the window) goes once the
    // close has returned, and only when no window of the document is left open.
    m_closeScheduled = true;
    dispatch_async(dispatch_get_main_queue(), [self = NSWeak<NSDocument>(this)] {
        NSDocument* document = self.get();
        if (!document || document->m_closed)
            return;
        document->m_closeScheduled = false;
        for (const auto& controller : document->m_windowControllers)
            if (controller->isWindowLoaded() && controller->window()->isVisible())
                return;
        document->close();
    });
}

void NSDocument::close()
{
    if (m_closed)
        return;
    m_closed = true;
    NSNotificationCenter::defaultCenter()->removeObserver(this, std::string(NSWindowWillCloseNotification), nullptr);
    for (auto& controller : m_windowControllers)
        if (controller->isWindowLoaded() && !controller->window()->isClosed())
            controller->close();
    NSRestorationStore::shared().documentDidClose(this);
    if (NSDocumentController* controller = NSDocumentController::existingSharedController())
        controller->removeDocument(this);
}

void NSDocument::invalidateRestorableState()
{
    if (!m_closed)
        NSRestorationStore::shared().invalidate(this);
}
