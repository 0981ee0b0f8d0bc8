#pragma once

// Private to MediaInfoKit: libmediainfo, loaded at run time, and the owner of one of its
// readers. A machine without the library has no media information and nothing else changes.

#include <cstddef>
#include <memory>
#include <string>

namespace MediaInfoKit {

struct MediaInfoLibrary {
    void* (*newReader)() = nullptr;
    void (*deleteReader)(void*) = nullptr;
    std::size_t (*open)(void*, const char*) = nullptr;
    void (*close)(void*) = nullptr;
    const char* (*option)(void*, const char*, const char*) = nullptr;
    const char* (*inform)(void*, std::size_t) = nullptr;

    // The library of this process, loaded on first use; nullptr when it is absent or lacks a
    // function used here.
    static const MediaInfoLibrary* shared();
};

struct ReaderDelete {
    void operator()(void* reader) const;
};
// A reader made by MediaInfoA_New, closed and deleted with its owner.
using ReaderPtr = std::unique_ptr<void, ReaderDelete>;

// A reader of the file, or nullptr when the library is absent or cannot open it.
ReaderPtr openReader(const std::string& path);

} // namespace MediaInfoKit
