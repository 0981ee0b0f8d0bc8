#pragma once

#include "Platform/Foundation/NSURL.h"

#include <memory>
#include <string>

// The report formats of the media-information library.
enum class MIKExportFormat : long { Text = 0, HTML = 1, XML = 2, JSON = 3 };

// The technical description of a movie file (containers, streams, codecs, rates...) made by
// libmediainfo, which is loaded when first needed: without it there is no media information,
// and nothing else changes.
class MIKMediaInfo {
public:
    // Nothing when the library is absent or cannot read the file.
    static std::shared_ptr<MIKMediaInfo> initWithFileURL(const NSURL& url);
    // Whether libmediainfo could be loaded in this process.
    static bool isAvailable();

    const NSURL& fileURL() const { return m_url; }
    // The report in a format; empty when the library cannot make it.
    std::string reportAsFormat(MIKExportFormat format) const;
    // Writes the report into the file at `url`, replacing it; true on success.
    bool writeAsFormat(MIKExportFormat format, const NSURL& url) const;

private:
    explicit MIKMediaInfo(NSURL url);
    NSURL m_url;
};
