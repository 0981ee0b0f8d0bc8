#pragma once

#include "Platform/Foundation/NSError.h"

#include <chrono>
#include <optional>
#include <string>

// Sharing files with the desktop's other programs. Linux has no sharing services: a picture to
// share is a file written into a folder of ours and handed to the program the desktop opens its
// type with (NSWorkspace::openURL). That folder must be this user's alone: a fixed place in a
// folder everyone may write to (/tmp) belongs to whoever made it first, and another user could
// put a link there for us to write through.
class NSSharingService {
public:
    // A new, empty folder (mode 700) for the files of one share, under
    // "<application>/Shared" in the user's runtime folder (XDG_RUNTIME_DIR, emptied at logout),
    // else in the user's cache folder. The folders on the way must be folders of this user, not
    // links; they are made readable by the user alone. Folders of shares made more than an hour
    // ago are removed first (a viewer has read its picture long since). None, with the reason in
    // `error`, when no such folder can be made.
    static std::optional<std::string> makeFolderForSharing(NSError* error = nullptr);

    // The folder under which the shares' folders are made (not made by this).
    static std::string sharesFolder();

    // Removes the folders in `parent` whose names begin with `prefix` and that were last changed
    // more than `age` ago: folders of files handed to other programs (shared or dragged out),
    // which have read them long since. Links are left alone.
    static void removeOldFolders(const std::string& parent, const std::string& prefix, std::chrono::seconds age);
};
