/*
 * Creates contexts that write PDF through Qt, to a file or to memory, and forwards page and close
 * calls to them. Both creation functions open a device inside the private state, and one shared
 * helper sets up the writer and painter around it. Failures are reported as null.
 */
#include "Platform/CoreGraphics/CGContext.h"

#include "Platform/CoreGraphics/CGContextPrivate.h"
#include "Platform/Foundation/NSURL.h"
#include "Platform/ImageIO/ReplacingFileWriter.h"

#include <QBuffer>
#include <QFile>
#include <QPdfWriter>

namespace {

// The device must already be open and owned by `d`, because the writer keeps only a plain pointer
// to it.
CGContextRef makePDFContext(std::unique_ptr<CGContext::Private> d, QIODevice* device, const CGRect* mediaBox,
                            const CGPDFContextInfo* info)
{
    d->kind = CGContext::Private::Kind::PDF;
    // Without a box the page is 612 by 792 points, 8.5 by 11 inches at 72 points to the inch.
    d->defaultBox = mediaBox ? CGRectStandardize(*mediaBox) : CGRectMake(0, 0, 612, 792);
    d->writer = std::make_unique<QPdfWriter>(device);
    // At 72 dots per inch one writer unit equals one point, so page coordinates need no scaling.
    d->writer->setResolution(72);
    if (info) {
        d->writer->setTitle(QString::fromStdString(info->title));
        d->writer->setCreator(QString::fromStdString(info->creator));
    }
    d->pdfPainter = std::make_unique<QPainter>();
    d->dotsPerMeterX = d->dotsPerMeterY = kDotsPerMeterAt72DPI;
    // Layers (shadows, masks, transparency layers, radial gradients) are painted at twice the
    // resolution of a point.
    d->pixelRatio = 2;
    d->logicalSize = QSizeF(d->defaultBox.size.width, d->defaultBox.size.height);
    d->resetState();
    return CGContextFactory::make(std::move(d));
}

} // namespace

CGContextRef CGPDFContextCreateWithURL(const NSURL& url, const CGRect* mediaBox, const CGPDFContextInfo* info)
{
    if (!url.isFileURL() || url.path().empty())
        return nullptr;
    try {
        auto d = std::make_unique<CGContext::Private>();
        d->file = ReplacingFileWriter::create(url.path());
        if (!d->file)
            return nullptr;
        d->qfile = std::make_unique<QFile>();
        // DontCloseHandle leaves the descriptor open when the QFile closes, since the file writer
        // is the one that supplied it.
        if (!d->qfile->open(d->file->descriptor(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            return nullptr;
        // Fetched before the call: `d` is moved from in the argument list, and arguments have no
        // fixed order of evaluation.
        QIODevice* device = d->qfile.get();
        return makePDFContext(std::move(d), device, mediaBox, info);
    } catch (const std::exception&) {
        return nullptr;
    }
}

CGContextRef CGPDFContextCreateWithData(std::shared_ptr<std::vector<std::uint8_t>> data, const CGRect* mediaBox,
                                        const CGPDFContextInfo* info)
{
    if (!data)
        return nullptr;
    try {
        auto d = std::make_unique<CGContext::Private>();
        d->dataSink = std::move(data);
        // The buffer points at a member of the same heap object. Moving the unique_ptr does not
        // move that object, so the address stays valid.
        d->buffer = std::make_unique<QBuffer>(&d->bufferBytes);
        if (!d->buffer->open(QIODevice::WriteOnly))
            return nullptr;
        QIODevice* device = d->buffer.get();
        return makePDFContext(std::move(d), device, mediaBox, info);
    } catch (const std::exception&) {
        return nullptr;
    }
}

void CGPDFContextBeginPage(const CGContextRef& context, const CGRect* mediaBox)
{
    if (context)
        context->beginPage(mediaBox);
}

void CGPDFContextEndPage(const CGContextRef& context)
{
    if (context)
        context->endPage();
}

bool CGPDFContextClose(const CGContextRef& context)
{
    // A null context answers false; otherwise the result is that of closing the PDF.
    return context && context->privateData().closePDF();
}
