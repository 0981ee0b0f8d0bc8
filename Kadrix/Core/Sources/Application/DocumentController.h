#pragma once

#include "Platform/AppKit/NSDocumentController.h"
#include "Platform/Foundation/NSURL.h"

#include <vector>

// The application's document controller: the platform's shared controller is this one (the
// program makes it before anyone asks). Every document it holds is a grab Document. Besides the
// platform's own opening (the open panel, which brings an open document of the same file to
// the front; restoration) it opens the files handed to the program and dropped on the drop
// window: the movies among the given locations and directly inside the given folders, hidden
// files inside folders left out. Main thread only.
class DocumentController : public NSDocumentController {
public:
    // The shared controller. One of another class is a programming error that stops the
    // program; none yet makes this class's.
    static DocumentController* sharedController();

    DocumentController() = default;

    std::string className() const override { return "DocumentController"; }

    // Open documents, and those of them exporting, restoring or generating.
    virtual NSInteger documentsCount() const;
    virtual NSInteger processingDocumentsCount() const;

    // Grab documents, whatever the type.
    std::unique_ptr<NSDocument> makeDocumentForType(const std::string& typeName) override;

    // Opens the file as a new document (also when one is open for it already) and shows its
    // window; a failure prints its error on the standard output and opens nothing.
    virtual void openDocumentAtURL(const NSURL& url);
    // Opens, in order, each movie file among the locations and among the direct contents of
    // the folders among them. Inside folders, hidden items are skipped. Linked folders are
    // never walked and folders never open, whatever their names; a linked file counts by its
    // own name's extension like any file. Missing locations are skipped without a word.
    virtual void openURLs(const std::vector<NSURL>& urls);

    // The locations openURLs opens, in its order.
    static std::vector<NSURL> movieURLsToOpen(const std::vector<NSURL>& urls);
};
