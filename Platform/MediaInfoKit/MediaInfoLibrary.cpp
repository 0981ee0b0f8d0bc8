#include "Platform/MediaInfoKit/MediaInfoLibrary.h"

#include <dlfcn.h>

#include <filesystem>

namespace MediaInfoKit {

namespace {

template <class F>
bool bind(void* module, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(module, name));
    return function != nullptr;
}

const MediaInfoLibrary* load()
{
    // Never unloaded: readers may still be deleted while the process exits.
    void* module = dlopen("libmediainfo.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return nullptr;
    auto* library = new MediaInfoLibrary;
    // The "A" functions take and answer UTF-8 text (the others take wide characters).
    const bool complete = bind(module, "MediaInfoA_New", library->newReader)
        && bind(module, "MediaInfoA_Delete", library->deleteReader) && bind(module, "MediaInfoA_Open", library->open)
        && bind(module, "MediaInfoA_Close", library->close) && bind(module, "MediaInfoA_Option", library->option)
        && bind(module, "MediaInfoA_Inform", library->inform);
    if (!complete) {
        delete library;
        dlclose(module);
        return nullptr;
    }
    return library;
}

} // namespace

const MediaInfoLibrary* MediaInfoLibrary::shared()
{
    static const MediaInfoLibrary* library = load();
    return library;
}

void ReaderDelete::operator()(void* reader) const
{
    if (const MediaInfoLibrary* library = MediaInfoLibrary::shared(); library && reader) {
        library->close(reader);
        library->deleteReader(reader);
    }
}

ReaderPtr openReader(const std::string& path)
{
    const MediaInfoLibrary* library = MediaInfoLibrary::shared();
    std::error_code error;
    // Regular files only: a FIFO or a device could block the reader for good.
    if (!library || path.empty() || !std::filesystem::is_regular_file(path, error))
        return nullptr;
    ReaderPtr reader(library->newReader());
    if (!reader)
        return nullptr;
    library->option(reader.get(), "CharSet", "UTF-8");
    library->option(reader.get(), "Internet", "No");
    if (library->open(reader.get(), path.c_str()) == 0)
        return nullptr;
    return reader;
}

} // namespace MediaInfoKit
