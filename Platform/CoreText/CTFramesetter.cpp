/*
 * Lays out text with one set of attributes in lines inside a path and paints it through Qt.
 * Creating a frame cuts out the range, copies the attributes it needs and runs a first layout at
 * 72 dpi to learn how much text fits. Drawing runs the layout again for the painter's device, so
 * the two steps share the frame's fields and layOut, but no finished layout.
 */
#include "Platform/CoreText/CTFramesetter.h"

#include "Platform/CoreGraphics/QtBridge.h"

#include <QTextLayout>

#include <algorithm>
#include <cmath>

// Holds its own copy of the text and attributes, so it does not need the framesetter after
// creation. The defaults stand where an attribute is absent or null. Both ranges count from the
// start of the whole string, not of the cut-out text.
class CTFrame {
public:
    QString text;
    CFRange range;
    CGPathRef path;
    CGRect box{};
    bool rectangular = true;
    std::string fontName = "Helvetica";
    CGFloat fontSize = 12;
    CGColor::RGBA color{0, 0, 0, 1};
    CTTextAlignment alignment = kCTTextAlignmentNatural;
    CFRange visible;
};

namespace {

// Line ends break lines; each keeps its place in the text, so that ranges still count the
// caller's UTF-16 units.
QString layoutText(const QString& text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        // Only the line feed of a CR LF pair may break the line. The CR becomes a zero-width
        // space, so "a\r\nb" gives one break and still has 4 units.
        if (c == QLatin1Char('\r') && i + 1 < out.size() && out[i + 1] == QLatin1Char('\n'))
            out[i] = QChar(0x200b);
        else if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator)
            out[i] = QChar::LineSeparator;
    }
    return out;
}

// The layout may hold one more line than fittingLines, the one that did not fit. visibleEnd is an
// offset into the frame's text.
struct Layout {
    std::unique_ptr<QTextLayout> layout;
    int fittingLines = 0;
    int visibleEnd = 0;
};

Layout layOut(const CTFrame& frame, const QPaintDevice* device)
{
    Layout out;
    const QFont font = QtBridge::toQFont(frame.fontName, frame.fontSize, device);
    out.layout = std::make_unique<QTextLayout>(layoutText(frame.text), font, const_cast<QPaintDevice*>(device));
    QTextOption option;
    switch (frame.alignment) {
    // AlignAbsolute keeps left and right as they are in right-to-left text, where Qt would
    // otherwise swap them. Natural follows the text direction instead.
    case kCTTextAlignmentLeft: option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); break;
    case kCTTextAlignmentRight: option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute); break;
    case kCTTextAlignmentCenter: option.setAlignment(Qt::AlignHCenter); break;
    case kCTTextAlignmentJustified: option.setAlignment(Qt::AlignJustify); break;
    case kCTTextAlignmentNatural: option.setAlignment(Qt::AlignLeading); break;
    }
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    out.layout->setTextOption(option);
    out.layout->setCacheEnabled(true);
    const qreal width = std::max<CGFloat>(frame.box.size.width, 0);
    const qreal height = std::max<CGFloat>(frame.box.size.height, 0);
    qreal y = 0;
    out.layout->beginLayout();
    for (;;) {
        QTextLine line = out.layout->createLine();
        if (!line.isValid())
            break;
        // The width comes first because it decides which text the line takes, and with that its
        // height.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        // The small tolerance keeps rounding in the summed heights from rejecting a line that just
        // fits. With a height of 30 and lines of 14, two lines end at 28 and the third, ending at
        // 42, stops the loop.
        if (y + line.height() > height + 1e-6)
            break;
        y += line.height();
        ++out.fittingLines;
        out.visibleEnd = line.textStart() + line.textLength();
    }
    out.layout->endLayout();
    return out;
}

} // namespace

CTFramesetterRef CTFramesetterCreateWithAttributedString(const CFAttributedStringRef& string)
{
    if (!string)
        return nullptr;
    return std::make_shared<const CTFramesetter>(string);
}

CTFrameRef CTFramesetterCreateFrame(const CTFramesetterRef& framesetter, CFRange range, const CGPathRef& path,
                                    const void*)
{
    if (!framesetter || !framesetter->attributedString() || !path || path->isEmpty())
        return nullptr;
    const CFAttributedString& string = *framesetter->attributedString();
    const QString whole = QString::fromStdString(string.string());
    const long size = long(whole.size());
    // For a text of 10 units, location 8 with length 5 gives 8 and 2, and location 12 gives 10 and
    // 0. Comparing the length with size - location avoids a sum that could overflow.
    const long location = std::clamp(range.location, 0L, size);
    const long length = range.length <= 0 ? size - location : std::min(range.length, size - location);

    auto frame = std::make_shared<CTFrame>();
    frame->text = whole.mid(location, length);
    frame->range = CFRangeMake(location, length);
    frame->visible = CFRangeMake(location, 0);
    frame->path = path;
    frame->box = path->pathBoundingBox();
    {
        // A path made of one rectangle lays out and draws without a clip.
        CGMutablePath probe;
        probe.addRect(nullptr, frame->box);
        // The path is compared with a fresh rectangle of its bounding box; one that does not
        // compare equal is drawn with a clip.
        frame->rectangular = probe == *path;
    }
    const auto& attributes = string.attributes();
    if (const auto found = attributes.find(kCTFontAttributeName); found != attributes.end()) {
        // get_if gives null for a value of another type stored under this key, and the default
        // then stays.
        if (const auto* font = std::get_if<CTFontRef>(&found->second); font && *font) {
            frame->fontName = (*font)->name();
            frame->fontSize = (*font)->size();
        }
    }
    if (const auto found = attributes.find(kCTForegroundColorAttributeName); found != attributes.end()) {
        if (const auto* color = std::get_if<CGColorRef>(&found->second); color && *color)
            frame->color = (*color)->rgba();
    }
    if (const auto found = attributes.find(kCTParagraphStyleAttributeName); found != attributes.end()) {
        if (const auto* style = std::get_if<CTParagraphStyleRef>(&found->second); style && *style)
            frame->alignment = (*style)->alignment;
    }
    if (QtBridge::hasGuiApplication() && !CGRectIsNull(frame->box)) {
        const Layout layout = layOut(*frame, QtBridge::pointDevice());
        // visibleEnd counts from the start of the cut-out text, so it serves directly as the
        // length from location.
        frame->visible = CFRangeMake(location, std::min<long>(layout.visibleEnd, length));
    }
    return frame;
}

CFRange CTFrameGetStringRange(const CTFrameRef& frame)
{
    return frame ? frame->range : CFRange{};
}

CFRange CTFrameGetVisibleStringRange(const CTFrameRef& frame)
{
    return frame ? frame->visible : CFRange{};
}

void CTFrameDraw(const CTFrameRef& frame, CGContext& context)
{
    if (!frame || !QtBridge::hasGuiApplication() || CGRectIsNull(frame->box) || frame->text.isEmpty())
        return;
    const CGAffineTransform matrix = context.textMatrix();
    // The text matrix's translation is left out: the box alone places the lines.
    const QTransform textLinear(matrix.a, matrix.b, matrix.c, matrix.d, 0, 0);
    QtBridge::paintWithQt(context, [&](QPainter& p, const QTransform& userToQt) {
        // Laid out anew because the font's point size depends on the dpi of the device painted on.
        const Layout layout = layOut(*frame, p.device());
        if (!frame->rectangular) {
            // The clip path is already mapped to Qt's coordinates, so the world transform is reset
            // first, or it would be applied on top.
            p.setWorldTransform(QTransform());
            p.setClipPath(userToQt.map(QtBridge::toQPainterPath(*frame->path)), Qt::IntersectClip);
        }
        p.setPen(QtBridge::toQColor(frame->color));
        for (int i = 0; i < layout.fittingLines; ++i) {
            const QTextLine line = layout.layout->lineAt(i);
            // Each line hangs from the top of the box; its glyphs stand upright in the y-up
            // user space, turned and scaled by the text matrix around the baseline's start.
            const qreal baseline = frame->box.origin.y + frame->box.size.height - (line.y() + line.ascent());
            // The factors apply from left to right: flip, text matrix, move to the baseline, user
            // space to Qt. With a box from y 100, 200 high, and a line at 14 with ascent 11, the
            // baseline is 300 - 25 = 275.
            const QTransform world = QTransform(1, 0, 0, -1, 0, 0) * textLinear
                * QTransform::fromTranslate(frame->box.origin.x, baseline) * userToQt;
            p.setWorldTransform(world);
            // The offset cancels the line's own position, which puts its baseline at y 0, the
            // point the transform turns around. The horizontal shift from the alignment remains.
            line.draw(&p, QPointF(0, -(line.y() + line.ascent())));
        }
    });
}
