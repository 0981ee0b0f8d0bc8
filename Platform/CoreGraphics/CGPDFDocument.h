#pragma once

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Foundation/NSURL.h"

#include <cstddef>
#include <memory>

enum CGPDFBox { kCGPDFMediaBox, kCGPDFCropBox, kCGPDFBleedBox, kCGPDFTrimBox, kCGPDFArtBox };

struct CGPDFDocumentStorage;

// One page of an open PDF document; it keeps its document open.
class CGPDFPage {
public:
    CGPDFPage(std::shared_ptr<CGPDFDocumentStorage> storage, std::size_t pageNumber, CGSize size);

    // Counted from 1.
    std::size_t pageNumber() const { return m_pageNumber; }
    // Every box is the page's visible area with its origin at zero: the library reads the page
    // size only, and the boxes a page leaves out default to it.
    CGRect boxRect(CGPDFBox box) const;
    // The page rendered to width x height pixels (the first row at the top, transparent where the
    // page draws nothing); nullptr for an empty or too large size, or when rendering fails.
    CGImageRef createImage(std::size_t width, std::size_t height) const;

private:
    std::shared_ptr<CGPDFDocumentStorage> m_storage;
    std::size_t m_pageNumber;
    CGSize m_size;
};

using CGPDFPageRef = std::shared_ptr<const CGPDFPage>;

// A PDF file opened for reading. Pages render on any thread, one at a time per document.
class CGPDFDocument {
public:
    explicit CGPDFDocument(std::shared_ptr<CGPDFDocumentStorage> storage);

    std::size_t numberOfPages() const;
    // Counted from 1; nullptr outside 1...numberOfPages.
    CGPDFPageRef page(std::size_t pageNumber) const;

private:
    std::shared_ptr<CGPDFDocumentStorage> m_storage;
};

using CGPDFDocumentRef = std::shared_ptr<const CGPDFDocument>;

// nullptr for anything but a readable, undamaged PDF file, and for encrypted documents.
CGPDFDocumentRef CGPDFDocumentCreateWithURL(const NSURL& url);
std::size_t CGPDFDocumentGetNumberOfPages(const CGPDFDocumentRef& document);
CGPDFPageRef CGPDFDocumentGetPage(const CGPDFDocumentRef& document, std::size_t pageNumber);
CGRect CGPDFPageGetBoxRect(const CGPDFPageRef& page, CGPDFBox box);
std::size_t CGPDFPageGetPageNumber(const CGPDFPageRef& page);
