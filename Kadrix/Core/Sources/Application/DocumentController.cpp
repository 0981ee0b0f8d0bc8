#include "Kadrix/Core/Sources/Application/DocumentController.h"

#include "OrbelFoundation/Core/Sources/Application/NSFileManager+Files.h"
#include "OrbelFoundation/Core/Sources/Application/NSURL+Files.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSApplication+Extension.h"
#include "Platform/AppKit/NSOpenPanel.h"
#include "Platform/Foundation/UTType.h"

#include <filesystem>
#include <iostream>
#include <system_error>

namespace {

DocumentController*& sharedInstance()
{
    static DocumentController* instance = nullptr;
    return instance;
}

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
    if (!sharedInstance())
        new DocumentController;
    return sharedInstance();
}

DocumentController::DocumentController()
{
    if (!sharedInstance())
        sharedInstance() = this;
}

DocumentController::~DocumentController()
{
    if (sharedInstance() == this)
        sharedInstance() = nullptr;
}

NSInteger DocumentController::documentsCount() const
{
    return 0;
}

NSInteger DocumentController::processingDocumentsCount() const
{
    return 0;
}

void DocumentController::openDocumentAtURL(const NSURL& url)
{
    std::cout << "The document \"" << url.path() << "\" could not be opened." << std::endl;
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
    enumerateForURLs(FM, walked, NSDirectoryEnumerationSkipsSubdirectoryDescendants | NSDirectoryEnumerationSkipsHiddenFiles,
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

void DocumentController::openDocument(NSObject*)
{
    NSOpenPanel panel;
    panel.allowsMultipleSelection = true;
    panel.allowedFileTypes = supportedFileExtensions();
    if (panel.runModal() != NSModalResponseOK)
        return;
    for (const NSURL& url : panel.URLs())
        openDocumentAtURL(url);
}
