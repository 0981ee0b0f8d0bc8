#pragma once

#include "Platform/AppKit/NSResponder.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSURL.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class NSDocument;

// The application's document controller: its list of open documents, the open panel
// ("openDocument:"), and the reopening of the documents recorded by the restoration store.
// The first controller made becomes the shared one (a subclass made early by the application
// is the shared one); sharedDocumentController makes a plain one when none exists yet.
// Main thread only.
class NSDocumentController : public NSResponder {
public:
    NSDocumentController();
    ~NSDocumentController() override;

    std::string className() const override { return "NSDocumentController"; }

    static NSDocumentController* sharedDocumentController();
    // The shared controller when one exists; never makes one.
    static NSDocumentController* existingSharedController();

    // The open documents, in the order they were added. The controller owns them.
    std::vector<NSDocument*> documents() const;
    // Takes a document into the list (its restoration record starts). A document already in
    // the list is left as it is.
    virtual void addDocument(std::unique_ptr<NSDocument> document);
    // Leaves the list; the document is deleted on the next turn of the main queue (it may be
    // removing itself from inside one of its own calls).
    virtual void removeDocument(NSDocument* document);
    // The open document of a file (the same path), if any.
    NSDocument* documentForURL(const NSURL& url) const;
    // The document of the key window, else of the main window.
    NSDocument* currentDocument() const;

    // The types a document can be opened from (uniform type identifiers); a file conforming
    // to one of them is readable. By default the movie type.
    const std::vector<std::string>& readableTypes() const { return m_readableTypes; }
    void setReadableTypes(std::vector<std::string> types) { m_readableTypes = std::move(types); }
    // The type of a file, from its name's extension; none with an error for a path that does
    // not exist or a folder.
    virtual std::optional<std::string> typeForContentsOfURL(const NSURL& url, NSError* error) const;

    // The class of the documents: a subclass overrides it (the base makes plain NSDocuments,
    // which read nothing).
    virtual std::unique_ptr<NSDocument> makeDocumentForType(const std::string& typeName);
    // A new document read from the file; nullptr with the error when its type is unknown or the
    // reading fails. Not added to the list.
    virtual std::unique_ptr<NSDocument> makeDocumentWithContentsOfURL(const NSURL& url, const std::string& typeName,
                                                                      NSError* error);
    // The open panel's road: the open document of that file is brought to the front; otherwise
    // a new one is made, added, given its windows and, when `display`, shown. nullptr with the
    // error when the file cannot be opened.
    virtual NSDocument* openDocumentWithContentsOfURL(const NSURL& url, bool display, NSError* error);
    // The action "openDocument:": the open panel (several files of the readable types), then
    // openDocumentWithContentsOfURL for each chosen file; a failure shows an alert.
    void openDocument(NSObject* sender);

    // Closes every document without asking.
    void closeAllDocuments();

    // Reopens the documents recorded by the restoration store in the previous run: each file
    // that still opens gets its document, its window (at the recorded frame) and its restored
    // state, and is shown; the others are forgotten. Answers the documents reopened.
    std::vector<NSDocument*> reopenDocumentsForRestoration();

private:
    void scheduleDeletion(std::unique_ptr<NSDocument> document);

    std::vector<std::unique_ptr<NSDocument>> m_documents;
    std::vector<std::string> m_readableTypes;
};
