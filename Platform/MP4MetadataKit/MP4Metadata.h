#pragma once

#include "Platform/Foundation/NSURL.h"

#include <map>
#include <memory>
#include <string>

// The descriptive tags of a movie file (title, artist, date, comment...), as its container
// stores them, and writing them back into a movie.
//
// Writing never rewrites a movie in place: the streams are copied unchanged, with the tags,
// into a temporary file beside the target, which then replaces the target whole.
class MP4Metadata {
public:
    // Nothing when the file cannot be read as a movie.
    static std::shared_ptr<MP4Metadata> initWithFileURL(const NSURL& url);
    ~MP4Metadata();

    const NSURL& fileURL() const { return m_url; }
    // The container's tags, by their names there.
    const std::map<std::string, std::string>& tags() const { return m_tags; }
    void setTag(const std::string& key, const std::string& value) { m_tags[key] = value; }
    void removeTag(const std::string& key) { m_tags.erase(key); }

    // Writes the movie at `url` again with these tags in place of its own; true on success. A
    // movie whose samples cannot all be read (a damaged offset, a file cut short, a header without
    // its samples) is not written: false, and the file at `url` stays as it was.
    bool writeMetadataAtURL(const NSURL& url) const;

private:
    MP4Metadata(NSURL url, std::map<std::string, std::string> tags);
    NSURL m_url;
    std::map<std::string, std::string> m_tags;
};
