/*
 * Derives facts from a URL's text: a type from its path extension, and a shortened path for
 * display. The two conformance tests both go through UTI and answer false when it yields none.
 * URLsToPaths may return fewer entries than it was given, so its result can't be matched to the
 * input by index.
 */
#include "OrbelFoundation/Core/Sources/Application/NSURL+Files.h"

#include "Platform/Foundation/NSPathUtilities.h"

namespace {

// The rest of the path when it starts with the folder (the folder itself, or followed by "/").
std::optional<std::string> pathInside(const std::string& path, const std::string& folder)
{
    if (path.compare(0, folder.size(), folder) != 0)
        return std::nullopt;
    if (path.size() == folder.size())
        return std::string();
    // Keeps a sibling folder from matching: against the folder "/Users/me", the path
    // "/Users/mel/x" has "l" here and is refused. The index is in range because the prefix matched
    // and the sizes differ.
    if (path[folder.size()] != '/')
        return std::nullopt;
    return path.substr(folder.size());
}

} // namespace

std::optional<FileUTI> UTI(const NSURL& url)
{
    return FileUTI::withFileExtension(url.pathExtension());
}

bool conformsToUTIID(const NSURL& url, std::string_view identifier)
{
    const auto type = UTI(url);
    return type && type->conformsToUTIID(identifier);
}

bool conformsToUTI(const NSURL& url, const FileUTI& type)
{
    const auto own = UTI(url);
    return own && own->conformsToUTI(type);
}

std::optional<std::string> abbreviatedPath(const NSURL& url)
{
    if (!url.isFileURL() || url.path().empty())
        return std::nullopt;
    const std::string& path = url.path();
    const std::string abbreviated = stringByAbbreviatingWithTildeInPath(path);
    if (abbreviated != path)
        return abbreviated;
    const std::string login = NSUserName();
    // An empty login would make the folder below "/Users/" itself, and that path would then come
    // out as "~".
    if (login.empty())
        return path;
    for (const char* users : {"/Users/", "/home/"}) {
        // With the login "me", "/home/me/a.mov" leaves "/a.mov" and gives "~/a.mov"; the folder
        // itself leaves an empty rest and gives "~".
        if (const auto rest = pathInside(path, users + login))
            return "~" + *rest;
    }
    return path;
}

std::vector<NSURL> URLsFromPaths(const std::vector<std::string>& paths)
{
    std::vector<NSURL> urls;
    urls.reserve(paths.size());
    for (const std::string& path : paths)
        urls.push_back(NSURL::fileURLWithPath(path));
    return urls;
}

std::vector<std::string> URLsToPaths(const std::vector<NSURL>& urls)
{
    std::vector<std::string> paths;
    for (const NSURL& url : urls)
        if (url.isFileURL() && !url.path().empty())
            paths.push_back(url.path());
    return paths;
}
