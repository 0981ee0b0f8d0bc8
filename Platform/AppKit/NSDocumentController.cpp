/*
 * Owns the open documents and turns files into them. Opening a URL first looks for a document that
 * already has the file, then finds the type from the extension, checks it against the readable
 * types, and makes and reads the document before it joins the list and gets its windows. A
 * document that closes calls removeDocument, which takes it off the list at once but leaves its
 * deletion to the main queue. Restoration builds documents from the saved records and adds the old
 * identifier, window frame and state before showing them. Pointers handed out stay owned by the
 * list.
 */
#include "Platform/AppKit/NSDocumentController.h"

#include "Platform/AppKit/NSAlert.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSDocument.h"
#include "Platform/AppKit/NSOpenPanel.h"
#include "Platform/AppKit/NSRestorationStore.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/NSCoder.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/UTType.h"

#include <algorithm>
#include <filesystem>

namespace {
NSDocumentController* s_shared = nullptr;

// Compares the resolved paths, so "/a/../b/x.mov" and "/b/x.mov" match, as do a link and its
// target. If resolving fails, the texts are compared. An empty path matches nothing, which keeps
// two documents without files apart.
bool samePath(const NSURL& a, const NSURL& b)
{
    if (a.path().empty() || b.path().empty())
        return false;
    std::error_code error;
    const auto first = std::filesystem::weakly_canonical(a.path(), error);
    if (error)
        return a.path() == b.path();
    const auto second = std::filesystem::weakly_canonical(b.path(), error);
    if (error)
        return a.path() == b.path();
    return first == second;
}

// The reason is a clause with its own full stop; without one the sentence is simply closed.
NSError couldNotOpen(const NSURL& url, const std::string& reason)
{
    return NSError("NSCocoaErrorDomain", 256,
                   "The file \u201c" + url.lastPathComponent() + "\u201d couldn\u2019t be opened"
                       + (reason.empty() ? std::string(".") : " " + reason));
}
} // namespace

NSDocumentController::NSDocumentController() : m_readableTypes{kUTTypeMovie}
{
    // The first controller made becomes the shared one, so an instance of a subclass must exist
    // before sharedDocumentController is first called.
    if (!s_shared)
        s_shared = this;
    registerAction("openDocument:", &NSDocumentController::openDocument);
}

NSDocumentController::~NSDocumentController()
{
    // Cleared before the documents go: a close that runs during the teardown then finds no shared
    // controller and does not erase from the list being cleared.
    if (s_shared == this)
        s_shared = nullptr;
    // Documents torn down with the controller keep their restoration records.
    m_documents.clear();
}

NSDocumentController* NSDocumentController::sharedDocumentController()
{
    if (!s_shared)
        s_shared = new NSDocumentController; // kept for the whole run, as the platform does
    return s_shared;
}

NSDocumentController* NSDocumentController::existingSharedController()
{
    return s_shared;
}

// A snapshot: later opening and closing change the list but not the vector returned.
std::vector<NSDocument*> NSDocumentController::documents() const
{
    std::vector<NSDocument*> list;
    list.reserve(m_documents.size());
    for (const auto& document : m_documents)
        list.push_back(document.get());
    return list;
}

void NSDocumentController::addDocument(std::unique_ptr<NSDocument> document)
{
    if (!document)
        return;
    const bool present = std::any_of(m_documents.begin(), m_documents.end(),
                                     [&](const auto& held) { return held.get() == document.get(); });
    if (present) {
        document.release(); // already owned by the list
        return;
    }
    NSRestorationStore::shared().documentDidOpen(document.get());
    m_documents.push_back(std::move(document));
}

void NSDocumentController::removeDocument(NSDocument* document)
{
    const auto it =
        std::find_if(m_documents.begin(), m_documents.end(), [&](const auto& held) { return held.get() == document; });
    if (it == m_documents.end())
        return;
    // Moved out before the erase, which would otherwise destroy the document while its close may
    // still be running.
    std::unique_ptr<NSDocument> leaving = std::move(*it);
    m_documents.erase(it);
    scheduleDeletion(std::move(leaving));
}

void NSDocumentController::scheduleDeletion(std::unique_ptr<NSDocument> document)
{
    // The document may be in the middle of one of its own calls (its close): it goes once the
    // main queue comes back to the event loop.
    auto held = std::make_shared<std::unique_ptr<NSDocument>>(std::move(document));
    // A lambda holding the unique_ptr itself could not be copied; the shared holder can. The reset
    // deletes the document when the block runs, even if copies of the block live longer.
    dispatch_async(dispatch_get_main_queue(), [held] { held->reset(); });
}

NSDocument* NSDocumentController::documentForURL(const NSURL& url) const
{
    // NSDocument::close marks the document closed before it leaves this list, so one in the middle
    // of closing can still be met here and is passed over.
    for (const auto& document : m_documents)
        if (!document->isClosed() && samePath(document->fileURL(), url))
            return document.get();
    return nullptr;
}

NSDocument* NSDocumentController::currentDocument() const
{
    // The key window is asked first; when it has no controller, or its document is not in the
    // list, the main window is tried.
    for (NSWindow* window : {NSApp()->keyWindow(), NSApp()->mainWindow()}) {
        if (!window || !window->windowController())
            continue;
        NSObject* owner = window->windowController()->document();
        // Matching against the list turns the controller's plain object into a document that is
        // known to be held here.
        for (const auto& document : m_documents)
            if (document.get() == owner)
                return document.get();
    }
    return nullptr;
}

std::optional<std::string> NSDocumentController::typeForContentsOfURL(const NSURL& url, NSError* error) const
{
    bool isDirectory = false;
    if (url.path().empty() || !NSFileManager::defaultManager().fileExistsAtPath(url.path(), &isDirectory)) {
        if (error)
            *error = couldNotOpen(url, "because there is no such file.");
        return std::nullopt;
    }
    if (isDirectory) {
        if (error)
            *error = couldNotOpen(url, "because it is a folder.");
        return std::nullopt;
    }
    // The type comes from the file name's extension alone; the contents are not looked at.
    const auto type = UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension, url.pathExtension());
    if (!type) {
        if (error)
            *error = couldNotOpen(url, "because its type is unknown.");
        return std::nullopt;
    }
    return type;
}

std::unique_ptr<NSDocument> NSDocumentController::makeDocumentForType(const std::string&)
{
    // A plain NSDocument refuses to read any file, so makeDocumentWithContentsOfURL fails on it
    // with that document's error.
    return std::make_unique<NSDocument>();
}

std::unique_ptr<NSDocument>
NSDocumentController::makeDocumentWithContentsOfURL(const NSURL& url, const std::string& typeName, NSError* error)
{
    std::unique_ptr<NSDocument> document = makeDocumentForType(typeName);
    if (!document) {
        if (error)
            *error = couldNotOpen(url, "because Kadrix cannot open files of this kind.");
        return nullptr;
    }
    // On failure the document is destroyed on return, before any list or store has heard of it,
    // and the error is the one its reading set.
    if (!document->initWithContentsOfURL(url, typeName, error))
        return nullptr;
    return document;
}

NSDocument* NSDocumentController::openDocumentWithContentsOfURL(const NSURL& url, bool display, NSError* error)
{
    // A file that is already open is not read again; with display false its document is returned
    // untouched.
    if (NSDocument* open = documentForURL(url)) {
        if (display)
            open->showWindows();
        return open;
    }
    const auto type = typeForContentsOfURL(url, error);
    if (!type)
        return nullptr;
    // Conforming to one entry is enough, so the movie entry also admits more specific types that
    // conform to it.
    const bool readable =
        std::any_of(m_readableTypes.begin(), m_readableTypes.end(),
                    [&](const std::string& readableType) { return UTTypeConformsTo(*type, readableType); });
    if (!readable) {
        if (error)
            *error = couldNotOpen(url, "because Kadrix cannot open files of this kind.");
        return nullptr;
    }
    std::unique_ptr<NSDocument> document = makeDocumentWithContentsOfURL(url, *type, error);
    if (!document)
        return nullptr;
    // Taken before the move, which leaves the unique_ptr empty. The document joins the list before
    // its windows are made, so code that runs while they load can already find it.
    NSDocument* opened = document.get();
    addDocument(std::move(document));
    opened->makeWindowControllers();
    if (display)
        opened->showWindows();
    return opened;
}

void NSDocumentController::openDocument(NSObject*)
{
    NSOpenPanel panel;
    panel.canChooseFiles = true;
    panel.canChooseDirectories = false;
    panel.allowsMultipleSelection = true;
    if (panel.runModal() != NSModalResponseOK)
        return;
    for (const NSURL& url : panel.URLs()) {
        NSError error;
        // Each file has its own error and alert, so one that fails does not keep the rest of the
        // selection from opening.
        if (openDocumentWithContentsOfURL(url, true, &error))
            continue;
        NSAlert alert;
        alert.messageText = error.localizedDescription;
        alert.runModal();
    }
}

void NSDocumentController::closeAllDocuments()
{
    // Walks the snapshot from documents(), because each close can erase an entry from m_documents.
    // The deletion waits for the main queue, so the document is not destroyed inside its own
    // close.
    for (NSDocument* document : documents())
        document->close();
}

std::vector<NSDocument*> NSDocumentController::reopenDocumentsForRestoration()
{
    std::vector<NSDocument*> reopened;
    for (const NSRestorationStore::Record& record : NSRestorationStore::shared().savedRecords()) {
        NSError error;
        const auto type = typeForContentsOfURL(record.fileURL, &error);
        if (!type)
            continue; // the file has gone since: its record is dropped with the next write
        std::unique_ptr<NSDocument> document = makeDocumentWithContentsOfURL(record.fileURL, *type, &error);
        if (!document)
            continue;
        // Must come before addDocument, which announces the document to the store, where the
        // identifier is the record's key.
        if (!record.identifier.empty())
            document->setRestorationIdentifier(record.identifier);
        NSDocument* opened = document.get();
        addDocument(std::move(document));
        opened->makeWindowControllers();
        for (NSWindowController* controller : opened->windowControllers()) {
            NSWindow* window = controller->window();
            if (window && record.windowFrame) {
                window->setFrame(*record.windowFrame, false);
                // Keeps showWindows from centring and cascading the window over the restored
                // frame. A record without a frame leaves this false, and the window is placed like
                // a new one.
                opened->m_windowsPlaced = true;
            }
        }
        // The state is restored once the windows have been made, so it can reach their contents,
        // and before they are shown.
        if (!record.state.empty())
            NSKeyedUnarchiver::unarchiveFieldsWithData(
                record.state, [opened](NSCoder& coder) { opened->restoreStateWithCoder(coder); });
        opened->showWindows();
        // Showing may give a window a bar above its content (the menu bar), which grows the
        // window by its height: the frame saved already held that bar, so it is put back as saved.
        if (record.windowFrame)
            for (NSWindowController* controller : opened->windowControllers())
                if (NSWindow* window = controller->window())
                    window->setFrame(*record.windowFrame, false);
        // Asks for a fresh record now that identifier, frame and state are all in place.
        opened->invalidateRestorableState();
        reopened.push_back(opened);
    }
    return reopened;
}
