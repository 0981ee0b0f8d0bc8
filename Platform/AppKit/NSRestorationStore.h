#pragma once

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/Foundation/NSObjectValue.h"
#include "Platform/Foundation/NSURL.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class NSDocument;

// What the desktop does not keep for us: the open document windows of the previous run. One
// file in the application's data folder holds a record per open document (its file, type,
// window frame and restorable state), rewritten whole and atomically once per turn of the main
// queue after a change, and at quit. A document the user closes loses its record; quitting
// keeps them all, so the next launch reopens them. The file comes from outside the program's
// control: a record that is not well formed is ignored, never trusted, and a file that cannot
// be read, or holds values that cannot be read as written, is set aside, never written over. A
// file's path that is not UTF-8 text is kept as its bytes, so that the file stays well-formed
// XML whatever the names. A symbolic link at the file stays a link: the file it leads to is
// read and written, and each write first removes the temporary files that a killed run left
// beside it. Main thread only.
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

    // The largest file read back, and so written. A record without grabs takes about half a
    // kilobyte and every grab of its document adds a few hundred bytes of archived state;
    // restoring a grab means decoding its frame again, so a session whose documents hold ten
    // thousand grabs between them already takes minutes to come back. Four megabytes hold
    // more than that; a larger file is not one we wrote and is set aside unread.
    static constexpr std::uintmax_t maximumFileSize = 4 * 1024 * 1024;

    // The file; by default "Restoration.plist" in the application's data folder (the XDG data
    // folder with the main bundle's identifier). Tests point it elsewhere.
    std::string path() const;
    void setPath(const std::string& path);

    // The records of the file as it is on disk now (the previous run's, at launch). A file
    // that cannot be read, or is larger than any session needs, is moved aside (".damaged"
    // added to its name) with one console line, and no record comes back from it; records
    // that are not well formed are skipped one by one. A file that holds values that cannot be
    // read as written is moved aside the same way, and the records that could be read come back.
    std::vector<Record> savedRecords();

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
    std::string m_examinedPath; // the file savedRecords() last looked at
};
