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
    EXPECT_FALSE(CGPDFContextClose(context));

    const std::string pdf = readFile(path);
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_EQ(count(pdf, std::regex(R"(/Type\s*/Page\b)")), 3);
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
        const auto context = CGPDFContextCreateWithURL(fileURL(path), nullptr);
        ASSERT_TRUE(context);
        beginPage(*context, nullptr);
        drawPage(*context);
    }
    EXPECT_EQ(readFile(path).rfind("%PDF-", 0), 0u);

    auto data = std::make_shared<std::vector<std::uint8_t>>();
    const auto inMemory = CGPDFContextCreateWithData(data, nullptr);
    beginPage(*inMemory, nullptr);
    drawPage(*inMemory);
    EXPECT_TRUE(CGPDFContextClose(inMemory));
    EXPECT_GT(data->size(), 100u);
    EXPECT_EQ(std::string(data->begin(), data->begin() + 5), "%PDF-");
}
