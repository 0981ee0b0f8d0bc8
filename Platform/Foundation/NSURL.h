#pragma once

#include <string>

// A location. The system only handles file locations; other schemes (web, mail) are kept as
// their text so that they can be handed to the desktop unchanged.
class NSURL {
public:
    NSURL() = default;

    // An empty URL for an empty path or one holding a NUL (no file has such a name).
    static NSURL fileURLWithPath(const std::string& path);
    static NSURL fileURLWithPath(const std::string& path, bool isDirectory);
    // Parses "file:///..." (percent-decoded) and any other "scheme:..." text; an empty or
    // scheme-less text, or one with characters a URL cannot hold unencoded (spaces, control
    // characters, characters beyond ASCII, "<>\"{}|\\^`", a '%' without two hexadecimal digits),
    // answers an empty URL.
    static NSURL URLWithString(const std::string& text);

    // The URL of a resource embedded with Qt's resource system (":/Kadrix/Info.plist" gives
    // "qrc:/Kadrix/Info.plist"), and back: the resource path of a "qrc:" URL, "" for others.
    static NSURL resourceURLWithPath(const std::string& resourcePath);
    std::string resourcePath() const;

    bool isEmpty() const { return m_text.empty() && m_path.empty(); }
    bool isFileURL() const { return m_isFile; }
    bool hasDirectoryPath() const { return m_isDirectory; }

    // The file path (for a file URL), without a trailing separator except for "/".
    const std::string& path() const { return m_path; }
    // "file://" and the percent-encoded path for a file URL; the text itself otherwise.
    std::string absoluteString() const;

    std::string lastPathComponent() const;
    // The text after the last dot of the last component, or "" when it has none
    // (a leading dot, as in ".profile", does not start an extension).
    std::string pathExtension() const;

    NSURL URLByAppendingPathComponent(const std::string& component) const;
    NSURL URLByAppendingPathComponent(const std::string& component, bool isDirectory) const;
    NSURL URLByAppendingPathExtension(const std::string& extension) const;
    NSURL URLByDeletingLastPathComponent() const;
    NSURL URLByDeletingPathExtension() const;

    friend bool operator==(const NSURL& a, const NSURL& b)
    {
        return a.m_isFile == b.m_isFile && a.m_path == b.m_path && a.m_text == b.m_text;
    }

private:
    bool m_isFile = false;
    bool m_isDirectory = false;
    std::string m_path; // file URLs
    std::string m_text; // other schemes
};
