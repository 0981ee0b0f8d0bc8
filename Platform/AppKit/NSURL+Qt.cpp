#include "Platform/AppKit/NSURL+Qt.h"

namespace NSURLQt {

QUrl qUrl(const NSURL& url)
{
    if (url.isEmpty())
        return {};
    // Taken as encoded: Qt keeps a percent-encoded sequence that is not UTF-8 as it stands.
    return QUrl::fromEncoded(QByteArray::fromStdString(url.absoluteString()), QUrl::StrictMode);
}

QByteArray uriList(const std::vector<NSURL>& urls)
{
    QByteArray list;
    for (const NSURL& url : urls) {
        const QUrl converted = qUrl(url);
        if (converted.isValid())
            list += converted.toEncoded() + "\r\n";
    }
    return list;
}

} // namespace NSURLQt
