#pragma once

#include "Platform/AppKit/NSResponder.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSURL.h"

#include <memory>
#include <string>
#include <vector>

class NSCoder;
class NSWindow;
class NSWindowController;

// One opened file with its windows. The document controller makes it
// (initWithContentsOfURL), keeps it in its list while it is open and drops it when it closes.
//
// Windows: makeWindowControllers makes one controller whose window comes from the form that
// windowNibName names: loadWindowNib runs that form's loader (the subclass overrides it: forms
// are compiled, there is no loading by name), then windowControllerDidLoadNib follows. The
// document follows its windows in the responder chain. When the user closes the last of its
// windows, the document closes on the next turn of the main queue.
//
// Restoration: a document in the controller's list keeps a record in the restoration store
// (file, window frame, encodeRestorableStateWithCoder's values). invalidateRestorableState asks
// for the record to be written again; closing the document drops it.
class NSDocument : public NSResponder {
public:
    NSDocument();
    ~NSDocument() override;

    std::string className() const override { return "NSDocument"; }

    // Sets the file and its type, then reads it (readFromURL). False with the error when the
    // reading fails; the document is then not usable.
    bool initWithContentsOfURL(const NSURL& url, const std::string& typeName, NSError* error = nullptr);
    // The base cannot read anything: false with an error.
    virtual bool readFromURL(const NSURL& url, const std::string& typeName, NSError* error);

    const NSURL& fileURL() const { return m_fileURL; }
    void setFileURL(const NSURL& url) { m_fileURL = url; }
    const std::string& fileType() const { return m_fileType; }
    void setFileType(const std::string& type) { m_fileType = type; }
    // The file's name as the desktop shows it; "Untitled" without a file.
    virtual std::string displayName() const;

    // --- Windows
    // The form of the document's window; empty: the document makes its controllers itself.
    virtual std::string windowNibName() const { return {}; }
    // Makes the window controller of windowNibName (nothing when it is empty) and adds it.
    virtual void makeWindowControllers();
    // Runs the loader of the window's form with this document as its owner and hands the
    // window to the controller (setWindow). The base makes no window.
    virtual void loadWindowNib(NSWindowController& controller);
    virtual void windowControllerWillLoadNib(NSWindowController*) {}
    virtual void windowControllerDidLoadNib(NSWindowController*) {}
    // Takes the controller (it is deleted with the document) and makes this its document.
    void addWindowController(std::unique_ptr<NSWindowController> controller);
    std::vector<NSWindowController*> windowControllers() const;
    // Shows every window of the document, the last one as the key window. The first time, a
    // window that no restored frame has placed goes to the middle of the screen, a step below
    // and right of the previous new document's.
    virtual void showWindows();
    // The first window controller's window, if any.
    NSWindow* windowForSheet() const;

    // Closes the windows without asking and leaves the controller's list (the document is
    // deleted by the controller on the next turn of the main queue). Drops the restoration
    // record. Subclasses that override it call the base.
    virtual void close();
    bool isClosed() const { return m_closed; }

    virtual bool autosavesInPlace() const { return false; }
    // Documents of this program never change their files.
    virtual bool isDocumentEdited() const { return false; }

    // --- Restoration
    virtual void encodeRestorableStateWithCoder(NSCoder&) {}
    virtual void restoreStateWithCoder(NSCoder&) {}
    // Asks for the record to be written again, once per turn of the main queue.
    void invalidateRestorableState();
    // The record's key in the restoration store (unique in the run, kept across runs for a
    // restored document).
    const std::string& restorationIdentifier() const { return m_restorationIdentifier; }
    void setRestorationIdentifier(const std::string& identifier) { m_restorationIdentifier = identifier; }

private:
    friend class NSDocumentController;
    void windowWillClose(NSWindow* window);

    NSURL m_fileURL;
    std::string m_fileType;
    std::vector<std::unique_ptr<NSWindowController>> m_windowControllers;
    std::string m_restorationIdentifier;
    bool m_closed = false;
    bool m_closeScheduled = false;
    bool m_windowsPlaced = false;
};
