#pragma once

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/Foundation/NSObjectValue.h"
#include "Platform/Foundation/NSURL.h"

#include <optional>
#include <string>
#include <vector>

class NSDocument;

// What the desktop does not keep for us: the open document windows of the previous run. One
// file in the application's data folder holds a record per open document (its file, type,
// window frame and restorable state), rewritten whole and atomically once per turn of the main
// queue after a change, and at quit. A document the user closes loses its record; quitting
// keeps them all, so the next launch reopens them. The file comes from outside the program's
// control: a record that is not well formed is ignored, never trusted. Main thread only.
class NSRestorationStore {
public:
    struct Record {
        std::string identifier;
        NSURL fileURL;
        std::string typeName;
        std::optional<CGRect> windowFrame;
        NSData state; // NSKeyedArchiver::archivedDataWithFields of the document's values
    };

    static NSRestorationStore& shared();

    // The file; by default "Restoration.plist" in the application's data folder (the XDG data
    // folder with the main bundle's identifier). Tests point it elsewhere.
    std::string path() const;
    void setPath(const std::string& path);

    // The records of the file as it is on disk now (the previous run's, at launch).
    std::vector<Record> savedRecords() const;

    // Documents come and go with the controller's list.
    void documentDidOpen(NSDocument* document);
    void documentDidClose(NSDocument* document);
    // A document's record is out of date: the file is written on the next turn of the main
    // queue (several changes in one turn give one write).
    void invalidate(NSDocument* document);
    // Writes the file now with the records of the open documents; false when it cannot be
    // written (the old file then stays as it was).
    bool writeNow();
    // The application quits: writes the file and ignores every later change, so that
    // documents torn down with the program keep their records.
    void applicationWillTerminate();
    bool isFrozen() const { return m_frozen; }
    // Starts over (tests): no documents, not frozen, nothing pending.
    void reset();

    // The record of a document as it would be written now.
    static Record recordForDocument(NSDocument& document);

private:
    NSRestorationStore() = default;
    void scheduleWrite();

    std::string m_path;
    std::vector<NSDocument*> m_documents;
    bool m_writeScheduled = false;
    bool m_frozen = false;
    unsigned m_generation = 0;
};
