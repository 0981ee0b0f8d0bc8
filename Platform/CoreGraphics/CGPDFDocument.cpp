/*
 * Opens PDF files with Qt and hands out pages that can be measured and rendered to images. The
 * document and its pages share one storage object, which holds the parser and its mutex, so a page
 * stays usable after the document object is gone. Page numbers start at 1 here and at 0 in Qt, so
 * they are converted at each call.
 */
#include "Platform/CoreGraphics/CGPDFDocument.h"

#include "Platform/CoreGraphics/QtBridge.h"

#include <QFile>
#include <QImage>
#include <QPdfDocument>

#include <filesystem>
#include <mutex>

// The open document. The PDF library keeps one parser state per document, so every call into
// it holds the lock.
struct CGPDFDocumentStorage {
    std::mutex lock;
    QPdfDocument document;
};

namespace {

// A page rendered larger than this would take gigabytes; callers draw it smaller.
constexpr std::size_t maximumRenderedPixels = std::size_t{64} << 20;

} // namespace

CGPDFPage::CGPDFPage(std::shared_ptr<CGPDFDocumentStorage> storage, std::size_t pageNumber, CGSize size)
    : m_storage(std::move(storage)), m_pageNumber(pageNumber), m_size(size)
{
}

// The requested box makes no difference: each one is the page size with its origin at zero.
CGRect CGPDFPage::boxRect(CGPDFBox) const
{
    return CGRectMake(0, 0, m_size.width, m_size.height);
}

CGImageRef CGPDFPage::createImage(std::size_t width, std::size_t height) const
{
    // Dividing avoids overflow in the product. 8192 by 8192 is exactly the limit and passes; 8193
    // by 8192 does not. The limit also keeps both values within int for the casts below.
    if (width == 0 || height == 0 || width > maximumRenderedPixels / height)
        return nullptr;
    QImage rendered;
    {
        // Held only for the render, so the pixel conversion below does not block other users of
        // the document.
        std::lock_guard guard(m_storage->lock);
        rendered = m_storage->document.render(static_cast<int>(m_pageNumber - 1),
                                              QSize(static_cast<int>(width), static_cast<int>(height)));
    }
    if (rendered.isNull() || rendered.width() != static_cast<int>(width)
        || rendered.height() != static_cast<int>(height))
        return nullptr;
    return QtBridge::toCGImage(rendered.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

CGPDFDocument::CGPDFDocument(std::shared_ptr<CGPDFDocumentStorage> storage) : m_storage(std::move(storage)) {}

std::size_t CGPDFDocument::numberOfPages() const
{
    std::lock_guard guard(m_storage->lock);
    // A negative count would turn into a huge number in the unsigned cast.
    return static_cast<std::size_t>(std::max(0, m_storage->document.pageCount()));
}

CGPDFPageRef CGPDFDocument::page(std::size_t pageNumber) const
{
    // numberOfPages() takes the same non-recursive mutex, so it has to finish before the lock
    // below is taken; calling it under that lock would deadlock.
    if (pageNumber < 1 || pageNumber > numberOfPages())
        return nullptr;
    QSizeF size;
    {
        std::lock_guard guard(m_storage->lock);
        size = m_storage->document.pagePointSize(static_cast<int>(pageNumber - 1));
    }
    // Written as negations so that a NaN dimension is refused along with zero and negative ones.
    if (!(size.width() > 0) || !(size.height() > 0))
        return nullptr;
    return std::make_shared<const CGPDFPage>(m_storage, pageNumber, CGSizeMake(size.width(), size.height()));
}

CGPDFDocumentRef CGPDFDocumentCreateWithURL(const NSURL& url)
{
    if (!url.isFileURL())
        return nullptr;
    std::error_code error;
    // The error_code overload reports a failed lookup as false instead of throwing.
    if (!std::filesystem::is_regular_file(url.path(), error))
        return nullptr;
    auto storage = std::make_shared<CGPDFDocumentStorage>();
    // No lock is needed yet, as no other thread can reach the new storage. The checks run in
    // order, so the page count is read only from a loaded, ready document.
    if (storage->document.load(QFile::decodeName(QByteArray::fromStdString(url.path()))) != QPdfDocument::Error::None
        || storage->document.status() != QPdfDocument::Status::Ready || storage->document.pageCount() < 1)
        return nullptr;
    return std::make_shared<const CGPDFDocument>(std::move(storage));
}

std::size_t CGPDFDocumentGetNumberOfPages(const CGPDFDocumentRef& document)
{
    return document ? document->numberOfPages() : 0;
}

CGPDFPageRef CGPDFDocumentGetPage(const CGPDFDocumentRef& document, std::size_t pageNumber)
{
    return document ? document->page(pageNumber) : nullptr;
}

CGRect CGPDFPageGetBoxRect(const CGPDFPageRef& page, CGPDFBox box)
{
    return page ? page->boxRect(box) : CGRectNull;
}

std::size_t CGPDFPageGetPageNumber(const CGPDFPageRef& page)
{
    // 0 cannot be mistaken for a page obtained from a document, since those start at 1.
    return page ? page->pageNumber() : 0;
}
