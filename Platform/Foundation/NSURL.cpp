/*
 * Builds locations and derives new ones from them without changing the original. A file location
 * is a flag and a decoded, normalized path; another scheme is kept as text in a separate member,
 * and with both empty the URL is empty. File locations, including derived ones, are made through
 * the two-argument fileURLWithPath, which is where paths become absolute and lose surplus
 * separators. Percent-encoding is undone when text is parsed and applied again when text is
 * produced, so the path in between is plain.
 */
#include "Platform/Foundation/NSURL.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

namespace {

// Collapses repeated separators and drops a trailing one; keeps a lone "/".
std::string normalizedPath(const std::string& path)
{
    // For example "//usr//lib/" becomes "/usr/lib". Components "." and ".." are left as they are.
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '/' && !out.empty() && out.back() == '/')
            continue;
        out.push_back(c);
    }
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A '%' without two hexadecimal digits stays as written. Decoding runs once, so "%2541" gives
// "%41" and not "A". The result can hold a NUL from "%00", which callers have to deal with.
std::string percentDecoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            const int hi = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
            const int lo = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string percentEncodedPath(const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a negative char would be invalid for isalnum and would index
    // outside the digit table. The two bytes C3 A9 become "%C3%A9".
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            out.push_back(static_cast<char>(c));
        else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// A URL's text: a scheme ([A-Za-z][A-Za-z0-9+.-]*), a colon, and only the characters a URL may
// hold, with every '%' followed by two hexadecimal digits. Spaces, control characters,
// characters beyond ASCII and "<>\"{}|\\^`" must be percent-encoded, as the platform requires.
bool isValidURLText(const std::string& text, std::size_t colon)
{
    // Relies on the caller for a text that is not empty and a colon that is not at its start.
    if (!std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = text[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    for (std::size_t i = colon + 1; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c >= 0x7F)
            return false;
        if (std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
        // The length test comes first so that the two digits are never read past the end.
        if (c == '%' && (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0))
            return false;
    }
    return true;
}

} // namespace

NSURL NSURL::fileURLWithPath(const std::string& path)
{
    // Looks at the disk; a path that does not exist counts as no directory, and the error code
    // keeps a failure from throwing.
    std::error_code error;
    const bool isDirectory = std::filesystem::is_directory(path, error);
    return fileURLWithPath(path, isDirectory);
}

NSURL NSURL::fileURLWithPath(const std::string& path, bool isDirectory)
{
    NSURL url;
    // The system would read a path only up to its NUL, which names another file.
    if (path.empty() || path.find('\0') != std::string::npos)
        return url;
    url.m_isFile = true;
    url.m_isDirectory = isDirectory;
    std::string absolute = path;
    // A relative path is fixed to the working directory of this moment, so a later change of
    // directory does not move the URL.
    if (absolute.front() != '/') {
        std::error_code error;
        absolute = (std::filesystem::current_path(error) / path).string();
    }
    url.m_path = normalizedPath(absolute);
    return url;
}

NSURL NSURL::URLWithString(const std::string& text)
{
    const auto colon = text.find(':');
    if (text.empty() || colon == std::string::npos || colon == 0 || !isValidURLText(text, colon))
        return {};
    if (text.rfind("file://", 0) == 0) {
        const std::string path = percentDecoded(text.substr(7));
        if (path.empty() || path.front() != '/')
            return {};
        // The trailing slash decides about the directory, without a look at the disk, and must be
        // read here because normalizing removes it.
        return fileURLWithPath(path, path.back() == '/');
    }
    NSURL url;
    url.m_text = text;
    return url;
}

NSURL NSURL::resourceURLWithPath(const std::string& resourcePath)
{
    std::string path = resourcePath;
    // ":/a", "/a" and "a" all end up as "/a".
    if (path.rfind(":/", 0) == 0)
        path.erase(0, 1);
    if (path.empty() || path.front() != '/')
        path.insert(path.begin(), '/');
    NSURL url;
    url.m_text = "qrc:" + percentEncodedPath(path);
    return url;
}

std::string NSURL::resourcePath() const
{
    if (m_isFile || m_text.rfind("qrc:", 0) != 0)
        return {};
    // Undoes the encoding of resourceURLWithPath, after the four characters of "qrc:".
    std::string path = percentDecoded(m_text.substr(4));
    if (path.find('\0') != std::string::npos)
        return {};
    if (path.empty() || path.front() != '/')
        path.insert(path.begin(), '/');
    return ":" + path;
}

std::string NSURL::absoluteString() const
{
    if (!m_isFile)
        return m_text;
    std::string out = "file://" + percentEncodedPath(m_path);
    if (m_isDirectory && m_path != "/")
        out.push_back('/');
    return out;
}

std::string NSURL::lastPathComponent() const
{
    if (!m_isFile)
        return {};
    // The root has no text after its slash and would otherwise answer an empty name.
    if (m_path == "/")
        return "/";
    return m_path.substr(m_path.rfind('/') + 1);
}

std::string NSURL::pathExtension() const
{
    const std::string name = lastPathComponent();
    const auto dot = name.rfind('.');
    // "a.tar.gz" gives "gz", while a name ending in a dot has no extension.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return {};
    return name.substr(dot + 1);
}

NSURL NSURL::URLByAppendingPathComponent(const std::string& component) const
{
    return URLByAppendingPathComponent(component, false);
}

NSURL NSURL::URLByAppendingPathComponent(const std::string& component, bool isDirectory) const
{
    if (!m_isFile)
        return *this;
    // A doubled slash, from the root or from a component that starts with one, is collapsed by
    // normalizing.
    return fileURLWithPath(m_path + "/" + component, isDirectory);
}

NSURL NSURL::URLByAppendingPathExtension(const std::string& extension) const
{
    if (!m_isFile || extension.empty() || m_path == "/")
        return *this;
    return fileURLWithPath(m_path + "." + extension, m_isDirectory);
}

NSURL NSURL::URLByDeletingLastPathComponent() const
{
    if (!m_isFile) {
        // Other schemes keep their text: the path starts after "scheme:" and, with "//", after the
        // host; a query or fragment belongs to the last component and goes with it.
        const std::string text = m_text.substr(0, std::min(m_text.find('?'), m_text.find('#')));
        std::size_t pathStart = text.find(':');
        if (pathStart == std::string::npos)
            return *this;
        ++pathStart;
        // A host without a path finds no slash; the limit to the text's size then leaves the path
        // empty, and the URL is returned unchanged below.
        if (text.compare(pathStart, 2, "//") == 0)
            pathStart = std::min(text.find('/', pathStart + 2), text.size());
        std::string path = text.substr(pathStart);
        // Trailing slashes go first, so that "/a/b/" loses "b" and not just an empty component.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        const auto slash = path.rfind('/');
        if (path.empty() || path == "/" || slash == std::string::npos)
            return *this;
        NSURL folder;
        folder.m_text = text.substr(0, pathStart) + path.substr(0, slash + 1);
        return folder;
    }
    if (m_path == "/")
        return *this;
    const auto slash = m_path.rfind('/');
    // With the only slash at the front, as in "/a", the part before it is empty and would make an
    // empty URL, so the root is named directly.
    return fileURLWithPath(slash == 0 ? "/" : m_path.substr(0, slash), true);
}

NSURL NSURL::URLByDeletingPathExtension() const
{
    const std::string extension = pathExtension();
    // Also covers other schemes, since pathExtension is empty for them.
    if (extension.empty())
        return *this;
    // The extra 1 is the dot: "/x/a.txt" keeps 8 - 3 - 1 = 4 characters, "/x/a".
    return fileURLWithPath(m_path.substr(0, m_path.size() - extension.size() - 1), m_isDirectory);
}
