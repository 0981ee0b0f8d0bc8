#pragma once

#include "Platform/AppKit/NSResponder.h"
#include "Platform/Foundation/NSURL.h"

#include <vector>

// The application's document controller: the one that the platform takes as its shared
// controller. Besides the platform's own opening (the open panel, restoration) it opens the
// files handed to the program and dropped on the drop window: the movies among the given
// locations and directly inside the given folders, hidden files inside folders left out.
// Main thread only.
class DocumentController : public NSResponder {
public:
    // The shared controller, which is this class: the first made becomes it.
    static DocumentController* sharedController();

    DocumentController();
    ~DocumentController() override;

    std::string className() const override { return "DocumentController"; }

    // Open documents, and those of them exporting, restoring or generating.
    virtual NSInteger documentsCount() const;
    virtual NSInteger processingDocumentsCount() const;

    // Opens the file as a new document and shows its window; a failure prints its error on the
    // standard output and opens nothing.
    virtual void openDocumentAtURL(const NSURL& url);
    // Opens, in order, each movie file among the locations and among the direct contents of
    // the folders among them. Inside folders, hidden items are skipped. Linked folders are
    // never walked and folders never open, whatever their names; a linked file counts by its
    // own name's extension like any file. Missing locations are skipped without a word.
    virtual void openURLs(const std::vector<NSURL>& urls);

    // The open panel: movies chosen there open as documents.
    void openDocument(NSObject* sender);

    // The locations openURLs opens, in its order.
    static std::vector<NSURL> movieURLsToOpen(const std::vector<NSURL>& urls);
};
