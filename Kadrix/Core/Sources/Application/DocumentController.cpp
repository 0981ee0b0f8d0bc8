#include "Kadrix/Core/Sources/Application/DocumentController.h"

#include "Kadrix/Core/Sources/Document/Document.h"
#include "OrbelFoundation/Core/Sources/Application/NSFileManager+Files.h"
#include "OrbelFoundation/Core/Sources/Application/NSURL+Files.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/UTType.h"

#include <filesystem>
#include <iostream>
#include <system_error>

namespace {

// A folder, or a link to one.
bool isFolder(const NSURL& url)
{
    std::error_code error;
    return std::filesystem::is_directory(url.path(), error);
}

bool exists(const NSURL& url)
{
    std::error_code error;
    return std::filesystem::exists(url.path(), error);
}

bool isLinkedFolder(const NSURL& url)
{
    std::error_code error;
    return std::filesystem::is_symlink(url.path(), error) && isFolder(url);
}

} // namespace

DocumentController* DocumentController::sharedController()
{
    NSDocumentController* shared = NSDocumentController::existingSharedController();
    if (!shared)
        shared = new DocumentController; // the first made is the shared one, kept for the run
    auto* controller = dynamic_cast<DocumentController*>(shared);
    if (!controller)
        fatalError("The shared document controller should be a DocumentController");
    return controller;
}

NSInteger DocumentController::documentsCount() const
{
    return NSInteger(documents().size());
}

NSInteger DocumentController::processingDocumentsCount() const
{
    NSInteger count = 0;
    for (NSDocument* document : documents()) {
        if (auto* grabs = dynamic_cast<Document*>(document); grabs && grabs->isProcessing())
            ++count;
    }
    return count;
}

std::unique_ptr<NSDocument> DocumentController::makeDocumentForType(const std::string&)
{
    return std::make_unique<Document>();
}

void DocumentController::openDocumentAtURL(const NSURL& url)
{
    NSError error;
    const std::optional<std::string> type = typeForContentsOfURL(url, &error);
    std::unique_ptr<NSDocument> document = type ? makeDocumentWithContentsOfURL(url, *type, &error) : nullptr;
    if (!document) {
        std::cout << error.localizedDescription << std::endl;
        return;
    }
    NSDocument* opened = document.get();
    addDocument(std::move(document));
    opened->makeWindowControllers();
    opened->showWindows();
}

std::vector<NSURL> DocumentController::movieURLsToOpen(const std::vector<NSURL>& urls)
{
    // Walking a linked folder could lead anywhere (a loop, the whole disk): the user's choice
    // of a folder is taken as it stands, and links to folders are left alone.
    std::vector<NSURL> walked;
    for (const NSURL& url : urls) {
        if (url.isFileURL() && !isLinkedFolder(url))
            walked.push_back(url);
    }
    std::vector<NSURL> movies;
    enumerateForURLs(FM, walked,
                     NSDirectoryEnumerationSkipsSubdirectoryDescendants | NSDirectoryEnumerationSkipsHiddenFiles,
                     [&](const NSURL& url) {
                         // A folder is no movie, even one whose name ends in ".mov"; a link
                         // that leads nowhere is a missing file.
                         if (!isFolder(url) && exists(url) && conformsToUTIID(url, kUTTypeMovie))
                             movies.push_back(url);
                     });
    return movies;
}

void DocumentController::openURLs(const std::vector<NSURL>& urls)
{
    for (const NSURL& url : movieURLsToOpen(urls))
        openDocumentAtURL(url);
}
