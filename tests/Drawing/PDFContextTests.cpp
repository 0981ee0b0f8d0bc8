/*
 * Covers PDF output and input as a round trip: contexts write documents to a file or to memory,
 * and the documents are opened again and their pages drawn into bitmaps or into another PDF. A
 * file appears at its location only when the context is closed, explicitly or by being released,
 * so a test must close it before reading. Until then, or if no page was begun, the earlier file
 * stays. Page coordinates start at the bottom left while bitmap rows count from the top, and a
 * small helper converts between them when pixels are checked.
 */
#include "OrbelGraphics/Colour/CGColor+Colour.h"
#include "OrbelGraphics/Drawing/CGContext+Drawing.h"
#include "OrbelGraphics/Drawing/CTTextAttributes.h"
#include "tests/Drawing/DrawingTestSupport.h"
#include "tests/Support/FileTestSupport.h"

#include <regex>

using namespace DrawingTest;
using namespace OrbelTest;

namespace {

int count(const std::string& text, const std::regex& pattern)
{
    // The default-constructed iterator marks the end, so the distance is the number of
    // non-overlapping matches.
    return int(std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

void drawPage(CGContext& c)
{
    setFillColorWithRGBA(c, 1, 0, 0);
    fillRect(c, CGRectMake(10, 10, 50, 30));
    const CTTextAttributes attributes("Arial", 12, CGColors::black(), std::nullopt);
    drawString(c, "Page", CGRectMake(10, 50, 100, 40), attributes.dictionary());
}

} // namespace

TEST(PDFContext, PagesOfTheRequestedSizeReplaceTheFileWhenClosed)
{
    const auto folder = freshFolder("pdf");
    const auto path = folder / "flipbook.pdf";
    writeFile(path, "the previous document");
    const CGRect box = CGRectMake(0, 0, 200, 100);
    // This box is the default page size: the two pages begun with a null box take 200 by 100,
    // while the third brings its own 300 by 120.
    const auto context = CGPDFContextCreateWithURL(fileURL(path), &box);
    ASSERT_TRUE(context);
    for (int page = 0; page < 2; ++page) {
        CGPDFContextBeginPage(context, nullptr);
        drawPage(*context);
        CGPDFContextEndPage(context);
    }
    const CGRect wide = CGRectMake(0, 0, 300, 120);
    beginPage(*context, &wide);
    drawPage(*context);
    endPage(*context);
    // Until the document is closed the previous file stands.
    EXPECT_EQ(readFile(path), "the previous document");
    EXPECT_TRUE(CGPDFContextClose(context));
    // A second close has nothing left to finish and reports false.
    EXPECT_FALSE(CGPDFContextClose(context));

    const std::string pdf = readFile(path);
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    // The word boundary keeps the /Type /Pages node of the page tree out of the count, leaving the
    // three pages.
    EXPECT_EQ(count(pdf, std::regex(R"(/Type\s*/Page\b)")), 3);
    // The optional fraction accepts both 200 and 200.000, so the check does not depend on how
    // numbers are printed.
    EXPECT_EQ(count(pdf, std::regex(R"(/MediaBox\s*\[\s*0\s+0\s+200(\.0*)?\s+100(\.0*)?\s*\])")), 2);
    EXPECT_EQ(count(pdf, std::regex(R"(/MediaBox\s*\[\s*0\s+0\s+300(\.0*)?\s+120(\.0*)?\s*\])")), 1);
    EXPECT_EQ(fileNames(folder), std::vector<std::string>{"flipbook.pdf"});
}

TEST(PDFContext, NothingIsWrittenWithoutPagesOrAPlace)
{
    const auto folder = freshFolder("pdf-empty");
    const auto path = folder / "empty.pdf";
    writeFile(path, "keep");
    {
        const auto context = CGPDFContextCreateWithURL(fileURL(path), nullptr);
        ASSERT_TRUE(context);
        // Drawing outside a page does nothing.
        fillRect(*context, CGRectMake(0, 0, 10, 10));
        // No page was begun, so closing reports failure and leaves the old file in place.
        EXPECT_FALSE(CGPDFContextClose(context));
    }
    EXPECT_EQ(readFile(path), "keep");
    EXPECT_EQ(fileNames(folder), std::vector<std::string>{"empty.pdf"});

    EXPECT_FALSE(CGPDFContextCreateWithURL(fileURL(folder / "missing" / "a.pdf"), nullptr));
    std::filesystem::create_directories(folder / "folder.pdf");
    EXPECT_FALSE(CGPDFContextCreateWithURL(fileURL(folder / "folder.pdf"), nullptr));
}

TEST(PDFContext, AContextReleasedUnclosedIsClosed)
{
    const auto folder = freshFolder("pdf-released");
    const auto path = folder / "doc.pdf";
    {
        // The page is deliberately left open as well: releasing the context at the end of this
        // block has to finish both the page and the document before the file is read.
        const auto context = CGPDFContextCreateWithURL(fileURL(path), nullptr);
        ASSERT_TRUE(context);
        beginPage(*context, nullptr);
        drawPage(*context);
    }
    EXPECT_EQ(readFile(path).rfind("%PDF-", 0), 0u);

    // The test shares ownership of the buffer with the call, so the bytes can be read here after
    // the close.
    auto data = std::make_shared<std::vector<std::uint8_t>>();
    const auto inMemory = CGPDFContextCreateWithData(data, nullptr);
    beginPage(*inMemory, nullptr);
    drawPage(*inMemory);
    EXPECT_TRUE(CGPDFContextClose(inMemory));
    EXPECT_GT(data->size(), 100u);
    EXPECT_EQ(std::string(data->begin(), data->begin() + 5), "%PDF-");
}

namespace {

// A document of two pages: a red block low on the left of the first (200 x 100), a blue one high
// on the right of the second (120 x 160).
std::filesystem::path twoPageDocument(const std::filesystem::path& folder)
{
    const auto path = folder / "pages.pdf";
    // Passed as the default box, so the first page takes its size although it is begun with null.
    const CGRect first = CGRectMake(0, 0, 200, 100);
    const auto context = CGPDFContextCreateWithURL(fileURL(path), &first);
    beginPage(*context, nullptr);
    setFillColorWithRGBA(*context, 1, 0, 0);
    fillRect(*context, CGRectMake(10, 10, 60, 30));
    endPage(*context);
    const CGRect second = CGRectMake(0, 0, 120, 160);
    beginPage(*context, &second);
    setFillColorWithRGBA(*context, 0, 0, 1);
    fillRect(*context, CGRectMake(80, 120, 30, 30));
    endPage(*context);
    // Has to come before the return, since callers open the file straight away.
    EXPECT_TRUE(CGPDFContextClose(context));
    return path;
}

// The pixel at x, y counted from the bottom-left corner.
std::uint32_t pixelFromBottom(const CGImage& image, std::size_t x, std::size_t y)
{
    // Row 0 is the top, so in an image 240 high, y 70 from the bottom is row 169.
    return image.pixel(x, image.height() - 1 - y);
}

} // namespace

TEST(PDFDocument, PagesAndTheirBoxesReadBack)
{
    const auto document = CGPDFDocumentCreateWithURL(fileURL(twoPageDocument(freshFolder("pdf-read"))));
    ASSERT_TRUE(document);
    ASSERT_EQ(CGPDFDocumentGetNumberOfPages(document), 2u);
    // Pages are numbered from 1, so 0 and 3 both lie outside a document of two.
    EXPECT_FALSE(CGPDFDocumentGetPage(document, 0));
    EXPECT_FALSE(CGPDFDocumentGetPage(document, 3));
    const auto second = CGPDFDocumentGetPage(document, 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(CGPDFPageGetPageNumber(second), 2u);
    // Only a media box was given when the page was written; the other four boxes fall back to it.
    for (const CGPDFBox box : {kCGPDFMediaBox, kCGPDFCropBox, kCGPDFBleedBox, kCGPDFTrimBox, kCGPDFArtBox})
        EXPECT_EQ(CGPDFPageGetBoxRect(second, box), CGRectMake(0, 0, 120, 160));
    EXPECT_EQ(CGPDFPageGetBoxRect(CGPDFDocumentGetPage(document, 1), kCGPDFMediaBox), CGRectMake(0, 0, 200, 100));
}

TEST(PDFDocument, APageIsDrawnThroughTheTransformAtTheDeviceResolution)
{
    const auto document = CGPDFDocumentCreateWithURL(fileURL(twoPageDocument(freshFolder("pdf-draw"))));
    ASSERT_TRUE(document);

    // At twice the size, moved up by 20 pixels.
    const auto context = CGContexts::createRGBBitmapContext(400, 240);
    // The translation is set first and therefore counts in device pixels: a page point (x, y)
    // lands at (2x, 2y + 20). The red block, 10 to 70 by 10 to 40, covers pixels 20 to 140 by 40
    // to 100.
    translateCTM(*context, 0, 20);
    scaleCTM(*context, 2);
    drawPDFPage(*context, CGPDFDocumentGetPage(document, 1));
    const auto image = CGBitmapContextCreateImage(context);
    const auto red = pixelFromBottom(*image, 80, 70); // the block's middle: (40, 25) on the page
    EXPECT_EQ(alphaOf(red), 255u);
    EXPECT_GT(redOf(red), 200u);
    EXPECT_LT(blueOf(red), 60u);
    // The block's edges are sharp at the device's resolution: one pixel inside and outside.
    EXPECT_GT(redOf(pixelFromBottom(*image, 21, 70)), 200u);
    // Row 102 is just above the block's top edge at 100. The product reaches 255 * 255 only for a
    // fully opaque, fully red pixel, so anything fainter passes.
    EXPECT_LT(redOf(pixelFromBottom(*image, 80, 102)) * alphaOf(pixelFromBottom(*image, 80, 102)), 255u * 255u);
    EXPECT_NE(pixelFromBottom(*image, 80, 30), red); // y 5 on the page: below the block
    EXPECT_EQ(alphaOf(pixelFromBottom(*image, 80, 10)), 0u); // below the page
    EXPECT_NE(pixelFromBottom(*image, 300, 70), red);

    // Magnified far beyond what could be rendered whole, the page is still drawn.
    const auto close = CGContexts::createRGBBitmapContext(10, 10);
    // At this scale the whole page would be 200,000 by 100,000 pixels. The 10 by 10 bitmap shows
    // only the page from (20, 20) to (20.01, 20.01), which lies inside the red block.
    scaleCTM(*close, 1000);
    translateCTM(*close, -20, -20);
    drawPDFPage(*close, CGPDFDocumentGetPage(document, 1));
    EXPECT_GT(redOf(pixelFromBottom(*CGBitmapContextCreateImage(close), 5, 5)), 200u);

    // The second page's block, top right.
    const auto other = CGContexts::createRGBBitmapContext(120, 160);
    drawPDFPage(*other, CGPDFDocumentGetPage(document, 2));
    // The block covers 80 to 110 by 120 to 150 at one pixel a point, so (95, 135) is its middle.
    const auto blue = pixelFromBottom(*CGBitmapContextCreateImage(other), 95, 135);
    EXPECT_GT(blueOf(blue), 200u);
    EXPECT_LT(redOf(blue), 60u);
    EXPECT_NE(pixelFromBottom(*CGBitmapContextCreateImage(other), 20, 20), blue);
}

TEST(PDFDocument, APageDrawnIntoAnotherDocumentStaysSharp)
{
    const auto folder = freshFolder("pdf-copy");
    const auto document = CGPDFDocumentCreateWithURL(fileURL(twoPageDocument(folder)));
    ASSERT_TRUE(document);
    const auto path = folder / "copy.pdf";
    const auto context = CGPDFContextCreateWithURL(fileURL(path), nullptr);
    beginPage(*context, nullptr);
    drawPDFPage(*context, CGPDFDocumentGetPage(document, 1));
    endPage(*context);
    // The copy can be opened only after this, because closing is what puts the file in place.
    ASSERT_TRUE(CGPDFContextClose(context));
    const auto copy = CGPDFDocumentCreateWithURL(fileURL(path));
    ASSERT_TRUE(copy);
    // Rendered at four times a point, the red block keeps its edge within a pixel.
    const auto bitmap = CGContexts::createRGBBitmapContext(800, 400);
    scaleCTM(*bitmap, 4);
    drawPDFPage(*bitmap, CGPDFDocumentGetPage(copy, 1));
    const auto image = CGBitmapContextCreateImage(bitmap);
    // The block's left edge at 10 points falls on pixel 40, so 42 must be red and 37 must not. Had
    // the page been stored as a picture at one pixel a point, the edge could blur across both.
    EXPECT_GT(redOf(pixelFromBottom(*image, 42, 100)), 200u);
    EXPECT_LT(redOf(pixelFromBottom(*image, 37, 100)), 200u);
}

TEST(PDFDocument, AnythingButAWholePDFOpensNothing)
{
    const auto folder = freshFolder("pdf-damaged");
    const std::string whole = readFile(twoPageDocument(folder));
    // The cases go from no bytes at all, through text and a bare header, to the first third of a
    // real document, which begins correctly but lacks the cross-reference data and trailer that
    // stand at a PDF's end.
    const std::pair<std::string, std::string> files[] = {
        {"empty.pdf", ""},
        {"text.pdf", "not a document at all"},
        {"header.pdf", "%PDF-1.4\n"},
        {"cut.pdf", whole.substr(0, whole.size() / 3)},
    };
    for (const auto& [name, contents] : files) {
        SCOPED_TRACE(name);
        writeFile(folder / name, contents);
        const auto document = CGPDFDocumentCreateWithURL(fileURL(folder / name));
        EXPECT_FALSE(document);
        // The null document can still be asked: it has no pages, and looking one up gives null.
        EXPECT_EQ(CGPDFDocumentGetNumberOfPages(document), 0u);
        EXPECT_FALSE(CGPDFDocumentGetPage(document, 1));
    }
    EXPECT_FALSE(CGPDFDocumentCreateWithURL(fileURL(folder / "missing.pdf")));
    EXPECT_FALSE(CGPDFDocumentCreateWithURL(fileURL(folder)));
    EXPECT_FALSE(CGPDFDocumentCreateWithURL(NSURL::URLWithString("https://example.org/a.pdf")));
    // Drawing no page draws nothing.
    const auto context = CGContexts::createRGBBitmapContext(4, 4);
    drawPDFPage(*context, nullptr);
    // The bitmap starts out transparent, so zero alpha shows that the null page left no mark.
    EXPECT_EQ(alphaOf(CGBitmapContextCreateImage(context)->pixel(1, 1)), 0u);
}
