#pragma once

#include "Platform/Foundation/NSURL.h"
#include "Platform/ImageIO/FileSystemTraits.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Names of the files the tasks write into a folder the user chose. Names are made from outside
// input (a movie's title, name keys), so they are made safe here before they touch the disk:
// a name never leaves its folder and never passes the file system's name limit.
//
// A name too long for the file system gives way in the part that repeats from file to file (the
// movie's title), never in the part that tells the files apart (a time, a number) nor in the
// extension; only a name that is too long without any title is cut at its end.
//
// Characters the folder's file system refuses (those Windows refuses, on the FAT memory cards
// and USB sticks) are replaced by "_", as file managers do when they copy to such a file system,
// and so is a dot or a space that would end the name.
struct TaskOutputName {
    // What a folder takes in a name: its length in bytes and the characters its file system
    // refuses (FileSystemTraits).
    struct Rules {
        Rules(std::size_t limit = 241, FileSystemTraits traits = {}) : limit(limit), traits(traits) {}
        std::size_t limit;
        FileSystemTraits traits;
    };
    static Rules rulesForFolder(const NSURL& folder);

    // A piece of a name; a title piece may be shortened to make the whole fit.
    struct Piece {
        std::string text;
        bool isTitle = false;
    };
    using Pieces = std::vector<Piece>;

    // The name with "/" and NUL taken out; none when nothing usable is left ("", "." or "..").
    static std::optional<std::string> sanitized(const std::string& name);

    // The longest name a task writes in `folder`, in bytes: the file system's limit (255 when it
    // cannot say) less the room the temporary file of a safe write needs beside it.
    static std::size_t nameLimit(const NSURL& folder);

    // The name cut to at most `limit` bytes, keeping its extension and whole UTF-8 characters.
    static std::string shortened(const std::string& name, std::size_t limit);
    // The text cut to at most `limit` bytes at a character boundary.
    static std::string truncatedUTF8(const std::string& text, std::size_t limit);

    // The pieces joined, "/" and NUL taken out and the characters the rules refuse replaced,
    // within the rules' limit in bytes: the title pieces are cut
    // first (all to one length, at character boundaries), as far as needed; when the rest alone
    // is still too long, it is shortened keeping its extension.
    static std::string fitted(const Pieces& pieces, const Rules& rules);

    // Candidate `n` for the pieces under the rules: n < 0 the name itself, otherwise the
    // name with " (n)" before its extension ("clip-00-00-01-000 (0).png"), the title giving way
    // to the mark. None when the name is refused ("", ".", "..").
    static std::optional<std::string> candidate(const Pieces& pieces, const Rules& rules, int n);

    // How many alternatives a writer tries before it takes the folder as full.
    static constexpr int mostAlternatives = 100000;

    // The location in `folder` for `name`: sanitized, made acceptable to the folder's file
    // system and shortened; none when the name is refused.
    static std::optional<NSURL> locationInFolder(const NSURL& folder, const std::string& name);
    // The same for a name in pieces.
    static std::optional<NSURL> locationInFolder(const NSURL& folder, const Pieces& pieces);

    // The first location among the candidates of the pieces at which nothing stands (no file,
    // folder or link) at the time of the call. Nothing is created: a writer that must not
    // replace anything claims its name as it puts its file in place (ReplacingFileWriter::claim).
    // None when the name is refused or every candidate is taken.
    static std::optional<NSURL> firstFreeLocationInFolder(const NSURL& folder, const Pieces& pieces);
};
