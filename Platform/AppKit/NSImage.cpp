/*
 * Finds images by name or URL, or wraps a bitmap, and renders them at a requested size and scale.
 * Each image keeps its source, SVG bytes or a bitmap, with a size in points. fillRect only records
 * fills between lockFocus and unlockFocus; CGImageForProposedRect draws the source on a new canvas
 * and replays them in order. Nothing rendered is kept, so each call shows the current size and
 * fills.
 */
#include "Platform/AppKit/NSImage.h"

#include "Platform/CoreGraphics/QtBridge.h"
#include "Platform/Foundation/Console.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <filesystem>

using namespace QtBridge;

namespace {

// Empty stands for a missing, unreadable or empty file alike; the callers treat all three as no
// drawing.
std::vector<char> readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

} // namespace

NSImageRef NSImage::imageNamed(const std::string& name)
{
    if (NSImageRef image = existingImageNamed(name))
        return image;
    consolePrintLine("No image named \"" + name + "\": an empty image is used");
    NSImageRef image(new NSImage);
    image->m_name = name;
    image->m_template = name.ends_with("Template");
    return image;
}

// Builds a new image on each call, so a size or fill set on one does not show in another of the
// same name.
NSImageRef NSImage::existingImageNamed(const std::string& name)
{
    NSImageRef image(new NSImage);
    image->m_name = name;
    image->m_template = name.ends_with("Template");
    const QString qname = QString::fromStdString(name);
    // A name is never a path: "../x" or "a/b" must not reach other resources.
    if (!name.empty() && !qname.contains(QLatin1Char('/'))) {
        for (const QString& path : {QStringLiteral(":/Platform/Images/%1.svg"), QStringLiteral(":/%1.svg")}) {
            std::vector<char> svg = readResource(path.arg(qname));
            if (svg.empty())
                continue;
            // A drawing that does not parse is passed over like a missing one, and the next
            // candidate is tried.
            QSvgRenderer renderer(QByteArray(svg.data(), qsizetype(svg.size())));
            if (!renderer.isValid())
                continue;
            // One unit of the SVG's view box counts as one point.
            const QSizeF size = renderer.viewBoxF().size();
            image->m_size = CGSizeMake(size.width(), size.height());
            image->m_vector = std::move(svg);
            return image;
        }
        QImage bitmap(QStringLiteral(":/%1.png").arg(qname));
        if (!bitmap.isNull()) {
            image->m_bitmap = toCGImage(bitmap);
            image->m_size = CGSizeMake(bitmap.width(), bitmap.height());
            return image;
        }
    }
    return nullptr;
}

NSImageRef NSImage::imageWithContentsOfURL(const NSURL& url)
{
    const std::string resource = url.resourcePath();
    // An embedded resource comes first, then a file path; any other URL leaves the path empty and
    // gives nullptr.
    const std::string path = !resource.empty() ? resource : url.isFileURL() ? url.path() : std::string();
    if (path.empty())
        return nullptr;
    const QString qpath = QString::fromStdString(path);
    NSImageRef image(new NSImage);
    const std::filesystem::path file(path);
    // "PlayTemplate.svg" is named "PlayTemplate" and so becomes a template image.
    const std::string base = file.stem().string();
    image->m_name = base;
    image->m_template = base.ends_with("Template");
    if (file.extension() == ".svg") {
        std::vector<char> svg = readResource(qpath);
        if (svg.empty())
            return nullptr;
        QSvgRenderer renderer(QByteArray(svg.data(), qsizetype(svg.size())));
        if (!renderer.isValid())
            return nullptr;
        const QSizeF size = renderer.viewBoxF().size();
        // An image without an area could never be rendered, so it is refused here.
        if (size.isEmpty())
            return nullptr;
        image->m_size = CGSizeMake(size.width(), size.height());
        image->m_vector = std::move(svg);
        return image;
    }
    QImage bitmap(qpath);
    if (bitmap.isNull())
        return nullptr;
    image->m_bitmap = toCGImage(bitmap);
    image->m_size = CGSizeMake(bitmap.width(), bitmap.height());
    return image;
}

NSImageRef NSImage::imageWithCGImage(CGImageRef bitmap, CGSize size)
{
    NSImageRef image(new NSImage);
    // One unusable side replaces both: (40, 0) for a bitmap of 64 x 32 pixels gives 64 x 32
    // points. The bitmap is measured before it is moved away below.
    if (size.width <= 0 || size.height <= 0)
        size = CGSizeMake(CGFloat(CGImageGetWidth(bitmap)), CGFloat(CGImageGetHeight(bitmap)));
    image->m_size = size;
    image->m_bitmap = std::move(bitmap);
    return image;
}

NSImageRef NSImage::copy() const
{
    NSImageRef image(new NSImage(*this));
    // The copy takes over the recorded fills, but a copy made during lockFocus needs its own
    // before it records more.
    image->m_focused = false;
    return image;
}

void NSImage::fillRect(CGRect rect, const NSColorRef& color, NSCompositingOperation operation)
{
    // Drawing outside lockFocus has no destination; the platform ignores it too.
    if (!m_focused || !color)
        return;
    m_fills.push_back({rect, color, operation});
}

CGImageRef NSImage::CGImageForProposedRect(CGRect* proposed, CGFloat scale) const
{
    if (!isValid() || !(scale > 0) || !std::isfinite(scale))
        return nullptr;
    // Only the rectangle's size affects the pixels; a given origin is left as it is.
    CGRect rect = proposed && !CGRectIsEmpty(*proposed) ? *proposed : CGRectMake(0, 0, m_size.width, m_size.height);
    if (proposed)
        *proposed = rect;
    // Rounds up so that a partial pixel still has room: 10.2 points at scale 2 is 20.4, so 21
    // pixels.
    const double width = std::ceil(rect.size.width * scale);
    const double height = std::ceil(rect.size.height * scale);
    // Tested as doubles, before the casts: with both sides at least 1 and the product at most
    // 268,435,456, each side fits an int.
    if (width < 1 || height < 1 || width * height > 16384.0 * 16384.0)
        return nullptr;
    QImage canvas(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        // The inner block ends the painter before the canvas is converted.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // From here on drawing is in the image's own points: 32 points shown in 16 at scale 2
        // gives a factor of 2 * 16 / 32 = 1, so 32 pixels.
        painter.scale(scale * rect.size.width / m_size.width, scale * rect.size.height / m_size.height);
        const QRectF whole(0, 0, m_size.width, m_size.height);
        if (!m_vector.empty()) {
            QSvgRenderer renderer(QByteArray(m_vector.data(), qsizetype(m_vector.size())));
            renderer.render(&painter, whole);
        } else {
            painter.drawImage(whole, toQImage(*m_bitmap));
        }
        // The y axis is flipped for Qt: in an image 20 points high, a fill at y = 2 with height 5
        // starts 20 - 2 - 5 = 13 from the top.
        for (const Fill& fill : m_fills) {
            switch (fill.operation) {
            case NSCompositingOperation::Copy: painter.setCompositionMode(QPainter::CompositionMode_Source); break;
            case NSCompositingOperation::SourceOver:
                painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
                break;
            // Colours only what is already drawn and keeps its alpha, which is what tints a
            // template; Copy would replace the transparent parts too.
            case NSCompositingOperation::SourceAtop:
                painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
                break;
            }
            // Fills are in y-up points of the image.
            const QRectF target(fill.rect.origin.x, m_size.height - fill.rect.origin.y - fill.rect.size.height,
                                fill.rect.size.width, fill.rect.size.height);
            painter.fillRect(target, toQColor(*fill.color->CGColor()));
        }
    }
    return toCGImage(canvas);
}
