/*
 * Draws text into bitmaps and judges it by the pixels it leaves, or lays it out without drawing
 * and asks how much of it fits. drawText and visibleRange are the two main ways in: both turn
 * CTTextAttributes into a dictionary, one for drawString and the other for a framesetter. inkBox
 * and inkInRow reduce an image to positions and counts, with row 0 at the top although rectangles
 * are given with y upwards. Limits on positions and sizes leave a few pixels of room, because
 * bearings and outlines come from the font. The CTTextAttributes tests need no image and read the
 * attributes directly.
 */
#include "OrbelGraphics/Colour/CGColor+Colour.h"
#include "OrbelGraphics/Drawing/CGContext+Drawing.h"
#include "OrbelGraphics/Drawing/CGImage+Drawing.h"
#include "OrbelGraphics/Drawing/CTTextAttributes.h"
#include "Platform/CoreText/CTFramesetter.h"
#include "Platform/CoreGraphics/QtBridge.h"
#include "tests/Drawing/DrawingTestSupport.h"

#include <QRawFont>

using namespace DrawingTest;

namespace {

// The rows and columns that hold ink, in the image's own (top-first) rows.
struct InkBox {
    // The start values lie outside any image here, so the first inked pixel replaces all four.
    // Until then right stays at -1, which is how empty() knows that nothing was found.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
    // Both ends are inclusive, hence the 1: ink in columns 3 to 5 is 3 wide. The result means
    // nothing for an empty box, so callers check empty() first where they depend on the size.
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// Scans the whole image and widens the box for each pixel that is at least half opaque. Fainter
// pixels at smoothed edges do not count, which keeps the box from growing by a row or column of
// light grey.
InkBox inkBox(const CGImage& image)
{
    InkBox box;
    for (std::size_t y = 0; y < image.height(); ++y)
        for (std::size_t x = 0; x < image.width(); ++x)
            if (alphaOf(image.pixel(x, y)) > 127) {
                box.left = std::min(box.left, int(x));
                box.right = std::max(box.right, int(x));
                box.top = std::min(box.top, int(y));
                box.bottom = std::max(box.bottom, int(y));
            }
    return box;
}

// Counts with the same threshold as inkBox, so a row inside a box can be compared with it. The row
// must exist in the image: a negative y would become a huge unsigned index.
int inkInRow(const CGImage& image, int y)
{
    int count = 0;
    for (std::size_t x = 0; x < image.width(); ++x)
        count += alphaOf(image.pixel(x, std::size_t(y))) > 127;
    return count;
}

// Draws black Arial on a new bitmap, 200 by 200 unless told otherwise. Without an alignment the
// attributes carry no paragraph style, and the layout uses its default.
CGImageRef drawText(const std::string& text, CGRect rect, CGFloat size, std::optional<CTTextAlignment> alignment = {},
                    Int width = 200, Int height = 200)
{
    const CTTextAttributes attributes("Arial", size, CGColors::black(), alignment);
    return CGImages::drawWithWidth(width, height,
                                   [&](CGContext& c) { drawString(c, text, rect, attributes.dictionary()); });
}

// Lays the text out in the rectangle without drawing and returns the part that fits, counted in
// UTF-16 units. No font name is given, so the default of CTTextAttributes applies.
CFRange visibleRange(const std::string& text, CGRect rect, CGFloat size)
{
    const CTTextAttributes attributes(std::nullopt, size, nullptr, std::nullopt);
    const auto framesetter =
        CTFramesetterCreateWithAttributedString(CFAttributedStringCreate(text, attributes.dictionary()));
    // A range of length 0 asks Core Text to go on until the text or the frame runs out.
    const auto frame = CTFramesetterCreateFrame(framesetter, CFRangeMake(0, 0), CGPathCreateWithRect(rect, nullptr));
    return CTFrameGetVisibleStringRange(frame);
}

} // namespace

TEST(Text, PointsAreUnitsOfTheContext)
{
    // At 72 points per inch a capital of a 100-point Arial stands about 72 pixels high; Qt's
    // own 96 dots per inch would make it a third taller.
    const auto image = drawText("H", CGRectMake(10, 10, 180, 180), 100);
    const InkBox box = inkBox(*image);
    ASSERT_FALSE(box.empty());
    // Capitals a third taller would be about 96 pixels high, far above the upper limit, so the
    // wide range still tells the two scales apart.
    EXPECT_GE(box.height(), 66);
    EXPECT_LE(box.height(), 76);
}

TEST(Text, ArialAndHelveticaUseAFreeFontOfTheSameMetrics)
{
    for (const char* name : {"Arial", "HelveticaNeue", "Helvetica", "ArialMT"}) {
        const auto font = CTFontCreateWithName(name, 12, nullptr);
        // The family is that of the font really used, while the PostScript name remains the one
        // asked for. Callers that compare names therefore see no substitution.
        EXPECT_EQ(CTFontCopyFamilyName(font), "Liberation Sans") << name;
        EXPECT_EQ(CTFontCopyPostScriptName(font), name);
    }
    // A bold face by its PostScript name is heavier than the plain one.
    const auto regular = drawText("H", CGRectMake(10, 10, 180, 180), 100);
    const CTTextAttributes boldAttributes("Arial-BoldMT", 100, CGColors::black(), std::nullopt);
    const auto bold = CGImages::drawWithWidth(
        200, 200, [&](CGContext& c) { drawString(c, "H", CGRectMake(10, 10, 180, 180), boldAttributes.dictionary()); });
    // Twenty rows below its top an H of this size shows only its two stems, as the crossbar is
    // lower down. The count is thus twice the stem width, and a heavier face must give more.
    EXPECT_GT(inkInRow(*bold, inkBox(*bold).top + 20), inkInRow(*regular, inkBox(*regular).top + 20));
    // Names no font answers to fall back on the sans-serif font.
    EXPECT_FALSE(CTFontCopyFamilyName(CTFontCreateWithName("No Such Font 42", 12, nullptr)).empty());
    // A size of 0 stands for the default of 12 points.
    EXPECT_EQ(CTFontGetSize(CTFontCreateWithName("Arial", 0, nullptr)), 12);
}

TEST(Text, LinesHangFromTheTopUprightInsideTheRectangle)
{
    // The margins are equal above and below in an image 200 high, so the rows are the same whether
    // y is counted from the top or from the bottom.
    const CGRect rect = CGRectMake(20, 20, 160, 160); // rows 20 to 180 of the image
    const auto image = drawText("T", rect, 60);
    const InkBox box = inkBox(*image);
    ASSERT_FALSE(box.empty());
    EXPECT_GE(box.left, 20);
    EXPECT_LE(box.right, 180);
    EXPECT_GE(box.top, 20);
    EXPECT_LE(box.top, 40); // the first line starts at the top of the rectangle
    // Upright: the crossbar of the T is at the top of its ink.
    EXPECT_GT(inkInRow(*image, box.top + 1), 3 * inkInRow(*image, box.bottom - 1));
}

TEST(Text, AlignmentPlacesTheLine)
{
    const CGRect rect = CGRectMake(0, 0, 200, 200);
    const InkBox right = inkBox(*drawText("ab", rect, 30, kCTTextAlignmentRight));
    const InkBox centre = inkBox(*drawText("ab", rect, 30, kCTTextAlignmentCenter));
    const InkBox left = inkBox(*drawText("ab", rect, 30, kCTTextAlignmentLeft));
    // The margins of a few pixels are for the blank space that a glyph has at its sides, as the
    // line is placed by its advance width and not by its ink.
    EXPECT_GE(right.right, 190);
    EXPECT_LE(left.left, 6);
    EXPECT_NEAR((centre.left + centre.right) / 2.0, 100, 6);
}

TEST(Text, LinesThatDoNotFitAreLeftOut)
{
    // A line of 30-point text needs about three times the 10 points of height given here, so not
    // even the first one is placed.
    const auto image = drawText("Hello", CGRectMake(0, 100, 200, 10), 30);
    EXPECT_TRUE(inkBox(*image).empty());
    EXPECT_EQ(visibleRange("Hello", CGRectMake(0, 0, 200, 10), 30).length, 0);

    // Wrapped into a narrow box, only the lines that fit are visible.
    const std::string words = "one two three four five six seven eight nine ten";
    // Lines of 12-point text are at least that high, so 40 points hold three at most, too few for
    // ten words in a width of 60.
    const CFRange some = visibleRange(words, CGRectMake(0, 0, 60, 40), 12);
    EXPECT_GT(some.length, 0);
    EXPECT_LT(some.length, long(words.size()));
    // The words are plain ASCII, so their size in bytes equals their length in UTF-16 units.
    EXPECT_EQ(visibleRange(words, CGRectMake(0, 0, 60, 400), 12).length, long(words.size()));
}

TEST(Text, TheLastCharacterIsPartOfTheText)
{
    // A combining accent after the last letter, and an emoji outside the basic plane (two
    // UTF-16 units): the whole string is laid out.
    const struct {
        const char* text;
        // Counted in UTF-16 units, not in bytes or visible characters. The first text is 6 bytes
        // and 4 visible characters but 5 units; the second is 6 units for the letters and the
        // space plus 2 for the emoji.
        long units;
    } cases[] = {{"cafe\xcc\x81", 5}, {"smile \xf0\x9f\x98\x80", 8}, {"e\xcc\x81\xcc\x81", 3}};
    for (const auto& c : cases) {
        // The frame is far larger than the text, so a shorter range could only come from a wrong
        // length, not from a lack of room.
        EXPECT_EQ(visibleRange(c.text, CGRectMake(0, 0, 400, 100), 20).length, c.units) << c.text;
        EXPECT_EQ(CFAttributedStringGetLength(CFAttributedStringCreate(c.text, {})), c.units);
    }
}

TEST(Text, TextInAPathIsClippedToIt)
{
    auto triangle = CGPathCreateMutable();
    triangle->moveToPoint(nullptr, 0, 0);
    triangle->addLineToPoint(nullptr, 200, 0);
    triangle->addLineToPoint(nullptr, 0, 200);
    triangle->closeSubpath();
    const CTTextAttributes attributes("Arial", 40, CGColors::black(), std::nullopt);
    const auto image = CGImages::drawWithWidth(200, 200, [&](CGContext& c) {
        // The cast selects the form of drawString that takes a path. The long row of wide letters
        // has enough ink to cross the diagonal if nothing clips it.
        drawString(c, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", CGPathRef(triangle), attributes.dictionary());
    });
    ASSERT_FALSE(inkBox(*image).empty());
    // Nothing above the diagonal (x + y > 200 in user space, x > row index in the image).
    for (std::size_t y = 0; y < 200; ++y)
        for (std::size_t x = y + 2; x < 200; ++x)
            ASSERT_LT(alphaOf(image->pixel(x, y)), 128u) << x << "," << y;
}

TEST(Text, ColourFromTheAttributesAndBlackWithoutOne)
{
    const CTTextAttributes red("Arial", 60, CGColors::red(), std::nullopt);
    const CTTextAttributes plain("Arial", 60, nullptr, std::nullopt);
    for (const auto* attributes : {&red, &plain}) {
        const auto image = CGImages::drawWithWidth(100, 100, [&](CGContext& c) {
            // Green is in neither expected value, so a text that took the fill colour would be
            // noticed in both rounds.
            setFillColorWithRGBA(c, 0, 1, 0); // the fill colour does not colour text
            drawString(c, "I", CGRectMake(0, 0, 100, 100), attributes->dictionary());
        });
        const InkBox box = inkBox(*image);
        ASSERT_FALSE(box.empty());
        // The middle of the ink box lies inside the stem of the I, where coverage is full. That
        // allows an exact comparison, which a smoothed edge would not.
        const std::uint32_t p =
            image->pixel(std::size_t((box.left + box.right) / 2), std::size_t((box.top + box.bottom) / 2));
        EXPECT_EQ(p, attributes == &red ? 0xffff0000u : 0xff000000u);
    }
}

TEST(CTTextAttributes, TheDictionaryHoldsWhatIsGiven)
{
    const CTTextAttributes plain(std::nullopt, 12, nullptr, std::nullopt);
    const auto dictionary = plain.dictionary();
    // The font entry is there even when no name is given, and the name is then Arial. Colour and
    // paragraph style add one entry each only when they are set, which gives the sizes 2, 2 and 3
    // below.
    ASSERT_EQ(dictionary.size(), 1u);
    const auto font = std::get<CTFontRef>(dictionary.at(kCTFontAttributeName));
    EXPECT_EQ(CTFontCopyPostScriptName(font), "Arial");
    EXPECT_EQ(CTFontGetSize(font), 12);

    EXPECT_EQ(CTTextAttributes(std::nullopt, 12, CGColors::red(), std::nullopt).dictionary().size(), 2u);
    const auto aligned = CTTextAttributes(std::nullopt, 12, nullptr, kCTTextAlignmentCenter).dictionary();
    EXPECT_EQ(aligned.size(), 2u);
    EXPECT_TRUE(aligned.count(kCTParagraphStyleAttributeName));
    EXPECT_EQ(CTTextAttributes("Menlo", 9, CGColors::red(), kCTTextAlignmentRight).dictionary().size(), 3u);
}

TEST(CTTextAttributes, ParagraphStyleFollowsTheAlignment)
{
    CTTextAttributes attributes("Arial", 12, nullptr, std::nullopt);
    EXPECT_FALSE(attributes.paragraphStyle());
    attributes.setAlignment(kCTTextAlignmentCenter);
    const auto style = attributes.paragraphStyle();
    ASSERT_TRUE(style);
    // Starts with a value other than the expected one, so a call that reports success without
    // writing is caught.
    CTTextAlignment alignment = kCTTextAlignmentLeft;
    ASSERT_TRUE(
        CTParagraphStyleGetValueForSpecifier(style, kCTParagraphStyleSpecifierAlignment, sizeof alignment, &alignment));
    EXPECT_EQ(alignment, kCTTextAlignmentCenter);
    // A buffer of another size is not written.
    std::uint32_t wide = 0;
    EXPECT_FALSE(CTParagraphStyleGetValueForSpecifier(style, kCTParagraphStyleSpecifierAlignment, sizeof wide, &wide));
}

TEST(CTTextAttributes, LaterChangesReachTheNextReadsOnly)
{
    CTTextAttributes attributes("Arial", 12, nullptr, std::nullopt);
    // A font is made from the name and size of the moment. This one keeps 12 points and Arial
    // after the setters have run, while the next call of font() or dictionary() uses the new
    // values.
    const auto before = attributes.font();
    attributes.setFontSize(30);
    attributes.setFontName("Helvetica");
    EXPECT_EQ(CTFontGetSize(before), 12);
    EXPECT_EQ(CTFontCopyPostScriptName(before), "Arial");
    EXPECT_EQ(CTFontGetSize(attributes.font()), 30);
    EXPECT_EQ(CTFontCopyPostScriptName(std::get<CTFontRef>(attributes.dictionary().at(kCTFontAttributeName))),
              "Helvetica");
}

// dictionary() asks the virtual getters and not the stored values. The constructor is given size
// 12 and no colour, yet the result has a 50-point font and a colour entry, which makes two
// entries.
TEST(CTTextAttributes, SubclassesChangeTheDictionaryThroughTheirOverrides)
{
    class AlwaysRed : public CTTextAttributes {
    public:
        using CTTextAttributes::CTTextAttributes;
        CGColorRef foregroundColor() const override { return CGColors::red(); }
        CGFloat fontSize() const override { return 50; }
    };
    const AlwaysRed attributes("Arial", 12, nullptr, std::nullopt);
    const auto dictionary = attributes.dictionary();
    EXPECT_EQ(dictionary.size(), 2u);
    EXPECT_EQ(CTFontGetSize(std::get<CTFontRef>(dictionary.at(kCTFontAttributeName))), 50);
}

TEST(Text, ClippingModesClipToTheGlyphsOrTheirStroke)
{
    // A tall "I": its stem is wider than the stroke, so the stroke alone leaves its middle out.
    const QRawFont raw = QRawFont::fromFont(QtBridge::toQFont("Arial", 100, QtBridge::pointDevice()));
    const QList<quint32> indexes = raw.glyphIndexesForString("I");
    ASSERT_EQ(indexes.size(), 1);
    const CGGlyph glyph = CGGlyph(indexes.front());
    // Shows the clip that a text mode leaves behind: the glyph is drawn with transparent colours,
    // then the whole image is filled with red. Red survives only where the clip lets it through,
    // so the opaque pixels are the clip itself.
    const auto clipped = [&](CGTextDrawingMode mode) {
        return CGImages::drawWithWidth(100, 120, [&](CGContext& c) {
            c.setFont(CGFontCreateWithFontName("Arial"));
            c.setFontSize(100);
            // Half of the 6 points falls on each side of the outline, 3 inside the glyph and 3
            // outside.
            c.setLineWidth(6);
            c.setTextDrawingMode(mode);
            setFillColorWithRGBA(c, 0, 0, 0, 0); // the text itself leaves no ink
            setStrokeColorWithRGBA(c, 0, 0, 0, 0);
            const CGPoint origin = CGPointMake(30, 20);
            c.showGlyphsAtPositions(std::span(&glyph, 1), std::span(&origin, 1));
            setFillColorWithRGBA(c, 1, 0, 0);
            fillRect(c, CGRectMake(0, 0, 100, 120));
        });
    };
    // Lists the pixels row by row, so that the same index means the same pixel in each result of
    // equal size.
    const auto inked = [](const CGImageRef& image) {
        std::vector<bool> ink;
        for (std::size_t y = 0; y < image->height(); ++y)
            for (std::size_t x = 0; x < image->width(); ++x)
                ink.push_back(alphaOf(image->pixel(x, y)) > 128);
        return ink;
    };
    const auto glyphs = inked(clipped(kCGTextClip));
    const auto fillClip = inked(clipped(kCGTextFillClip));
    const auto stroke = inked(clipped(kCGTextStrokeClip));
    const auto both = inked(clipped(kCGTextFillStrokeClip));
    // The fill is transparent, so filling and clipping must leave the same mask as clipping alone.
    EXPECT_EQ(fillClip, glyphs);
    std::size_t onlyGlyph = 0, onlyStroke = 0, bothMissing = 0, glyphCount = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        // A bool adds 0 or 1, so each sum is a number of pixels.
        glyphCount += glyphs[i];
        onlyGlyph += glyphs[i] && !stroke[i]; // the middle of the stem
        onlyStroke += stroke[i] && !glyphs[i]; // the outer half of the stroke
        bothMissing += (glyphs[i] || stroke[i]) && !both[i];
    }
    // Without a minimum, empty masks would satisfy the equality above and the zero below.
    EXPECT_GT(glyphCount, 500u);
    EXPECT_GT(onlyGlyph, 100u);
    EXPECT_GT(onlyStroke, 100u);
    EXPECT_EQ(bothMissing, 0u);
    // With no ink anywhere outside the union.
    const auto outside = inked(clipped(kCGTextInvisible));
    EXPECT_EQ(std::count(outside.begin(), outside.end(), true), std::ptrdiff_t(outside.size()));
}
