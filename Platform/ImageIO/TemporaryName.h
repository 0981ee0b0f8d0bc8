#pragma once

// Private to the file writers of this folder: the names of the hidden files and folders a
// writer makes beside a user's file while it writes it,
// ".<name>.orb<process id>-<8 hex digits><suffix>". The process id tells a later clean-up whether
// the writer can still be at work; nothing but these names is ever cleaned up.

#include <cstddef>
#include <filesystem>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace TemporaryName {

inline constexpr std::string_view fileSuffix = ".tmp";
inline constexpr std::string_view folderSuffix = ".staging";

// A new name of ours for an entry beside a file named `name`, at most `limit` bytes long. The
// name is kept so that a user who sees the entry knows what it is, with every character Windows
// refuses replaced (any file system takes it), and cut as far as needed (never in the middle of
// a UTF-8 character); with `keepName` false it is left out.
std::string make(const std::string& name, std::size_t limit, std::string_view suffix, bool keepName = true);
// The same with `stem` taken as it is.
std::string makeWithStem(const std::string& stem, std::string_view suffix);

// The process that made the entry, read from its name; 0 for a name that is not of ours.
pid_t owner(std::string_view name, std::string_view suffix);
// No process of that id runs.
bool processIsGone(pid_t pid);

// A temporary file or staging folder is made and locked under this lock shared; the clean-up of
// a folder holds it alone, so that it never finds an entry of this process between its creation
// and its lock.
std::shared_mutex& creationMutex();

// Removes the entries of the folder that are our temporary files or staging folders and have
// no holder: files and folders of our naming that no one holds locked and whose process is gone,
// or is this one; a staging folder with the plain files in it (one holding anything else
// stays). Anything else stays, whatever its name.
void removeAbandoned(const std::filesystem::path& folder);

// The longest name the file system of the folder takes, in bytes (255 when it cannot say).
std::size_t nameLimit(int folderDescriptor);

} // namespace TemporaryName
