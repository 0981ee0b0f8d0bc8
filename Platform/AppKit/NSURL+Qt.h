#pragma once

// Locations handed to Qt and the desktop: drags, the clipboard, the file manager, other
// programs. A Linux file name is bytes and need not be UTF-8; a QUrl made from the name as
// text (QUrl::fromLocalFile of a QString) replaces a byte that is not UTF-8 by U+FFFD and
// names a file that does not exist. Every location leaves the program through here, made from
// its percent-encoded bytes, so that what the desktop receives names the file itself.

#include "Platform/Foundation/NSURL.h"

#include <QByteArray>
#include <QUrl>

#include <vector>

namespace NSURLQt {

// The location for Qt; an empty QUrl for an empty location. A file location keeps every byte
// of its path ("caf\xE9.png" travels as "caf%E9.png").
QUrl qUrl(const NSURL& url);
// A "text/uri-list" of the locations, one a line ending in CR LF, as the desktop exchanges them.
QByteArray uriList(const std::vector<NSURL>& urls);

} // namespace NSURLQt
