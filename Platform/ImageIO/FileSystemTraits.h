#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// What the file system of a folder takes of the files we put there: which characters a name may
// hold, and how a finished file can be put under a name without replacing what stands there.
//
// Linux's own file systems take every character but "/" and NUL, and have both a rename that
// refuses to replace (renameat2 with RENAME_NOREPLACE) and hard links. The FAT family of memory
// cards and USB sticks (msdos, vfat, exFAT) refuses the characters Windows refuses and has no
// hard links; reached through a user-space file system or a network share it may have neither.
struct FileSystemTraits {
    // Refuses a name holding " * : < > ? \ | or a control character, or ending in a dot or a
    // space (FAT drops those silently: the file would not have the name it was given).
    bool refusesWindowsCharacters = false;
    // renameat2() with RENAME_NOREPLACE.
    bool renamesWithoutReplacing = true;
    // link().
    bool hasHardLinks = true;

    // The traits of the file system that holds `folder`, by its type (statfs). File systems
    // whose type does not say (user-space file systems, network shares) are asked once per
    // device, with a hidden file of ours whose name holds the refused characters, removed at
    // once. A folder that cannot be asked answers Linux's traits: writing there fails anyway.
    static FileSystemTraits ofFolder(const std::filesystem::path& folder);
    // The same for a folder held open (O_PATH is enough); `folder` is its path.
    static FileSystemTraits ofFolder(int folderDescriptor, const std::filesystem::path& folder);

    // Whether the name holds something these traits refuse ("/" and NUL are not looked at).
    bool refuses(const std::string& name) const;
    // The name with each character these traits refuse replaced by "_", as file managers do when
    // they copy to such a file system; so is a dot or a space that ends it. Byte for byte: the
    // name keeps its length. "/" and NUL are not looked at.
    std::string acceptableName(std::string name) const;
    // The same for a piece of a name: its characters only, whatever ends it.
    std::string acceptableCharacters(std::string text) const;
    // A character Windows refuses in a name: " * / : < > ? \ | or a control character.
    static bool isRefusedByWindows(char c);

    // For tests: the traits answered for a folder instead of asking its file system, when the
    // function answers some. Nothing once reset with an empty function.
    static void setForTesting(std::function<std::optional<FileSystemTraits>(const std::filesystem::path&)> traits);
};
