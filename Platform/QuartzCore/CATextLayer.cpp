/*
 * Lays out and draws a string with Qt inside a layer's bounds, wrapped or not, and shortened with
 * an ellipsis on request. Font size and colour live in the layer's extra values, so drawContent
 * takes them from the state it is given and can show a value in mid-animation. The other text
 * settings are plain members, whose setters report the change through contentDidChange. An
 * attributed string, when set, replaces the plain one and may override font, colour and alignment.
 */
#include "Platform/QuartzCore/CATextLayer.h"

#include "Platform/CoreGraphics/QtBridge.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <cmath>

CATextLayer::CATextLayer()
{
    // Both keys must exist from the start: drawContent reads them with at(), which throws for a
    // missing key.
    setExtraValue("fontSize", 36.0);
    setExtraValue("foregroundColor", CGColorCreateGenericRGB(1, 1, 1, 1));
}

std::shared_ptr<CALayer> CATextLayer::makeCopy() const
{
    // The copy stays a text layer and keeps its string and settings, which a plain CALayer copy
    // would lose.
    return std::shared_ptr<CALayer>(new CATextLayer(*this));
}

void CATextLayer::setString(std::string string)
{
    m_string = std::move(string);
    // drawContent prefers the attributed string, so a leftover one would hide the new text.
    m_attributed = nullptr;
    contentDidChange();
}

void CATextLayer::setAttributedString(CFAttributedStringRef string)
{
    m_attributed = std::move(string);
    contentDidChange();
}

void CATextLayer::setFont(std::string name)
{
    m_font = std::move(name);
    contentDidChange();
}

CGFloat CATextLayer::fontSize() const
{
    const auto* size = std::get_if<double>(&extraValue("fontSize"));
    return size ? *size : 36;
}

void CATextLayer::setFontSize(CGFloat size)
{
    setExtraValue("fontSize", double(size));
}

CGColorRef CATextLayer::foregroundColor() const
{
    const auto* color = std::get_if<CGColorRef>(&extraValue("foregroundColor"));
    return color ? *color : nullptr;
}

void CATextLayer::setForegroundColor(CGColorRef color)
{
    // A null colour is stored as an empty value, which reads back as null and makes drawContent
    // draw nothing.
    setExtraValue("foregroundColor", color ? CAValue(std::move(color)) : CAValue());
}

void CATextLayer::setAlignmentMode(std::string mode)
{
    m_alignment = std::move(mode);
    contentDidChange();
}

void CATextLayer::setTruncationMode(std::string mode)
{
    m_truncation = std::move(mode);
    contentDidChange();
}

void CATextLayer::setWrapped(bool wrapped)
{
    m_wrapped = wrapped;
    contentDidChange();
}

void CATextLayer::drawContent(CGContext& context, const State& state)
{
    // Qt needs a running QGuiApplication for fonts; without one the content stays empty.
    if (!QtBridge::hasGuiApplication())
        return;
    std::string text = m_attributed ? m_attributed->string() : m_string;
    std::string fontName = m_font;
    // Read from the passed state rather than through fontSize(), which gives the model value and
    // would miss a running animation.
    const auto* sizeValue = std::get_if<double>(&state.extra.at("fontSize"));
    CGFloat size = sizeValue ? *sizeValue : 36;
    const auto& colorValue = state.extra.at("foregroundColor");
    CGColorRef color = std::holds_alternative<CGColorRef>(colorValue) ? std::get<CGColorRef>(colorValue) : nullptr;
    std::string alignment = m_alignment;
    if (m_attributed) {
        const auto& attributes = m_attributed->attributes();
        if (const auto found = attributes.find(kCTFontAttributeName); found != attributes.end())
            if (const auto* font = std::get_if<CTFontRef>(&found->second); font && *font) {
                fontName = (*font)->name();
                size = (*font)->size();
            }
        if (const auto found = attributes.find(kCTForegroundColorAttributeName); found != attributes.end())
            if (const auto* c = std::get_if<CGColorRef>(&found->second); c && *c)
                color = *c;
        // Unlike font and colour, the paragraph style gives way to the layer: its alignment counts
        // only while the layer's own mode is natural.
        if (const auto found = attributes.find(kCTParagraphStyleAttributeName);
            found != attributes.end() && alignment == kCAAlignmentNatural)
            if (const auto* style = std::get_if<CTParagraphStyleRef>(&found->second); style && *style)
                switch ((*style)->alignment) {
                case kCTTextAlignmentRight: alignment = kCAAlignmentRight; break;
                case kCTTextAlignmentCenter: alignment = kCAAlignmentCenter; break;
                case kCTTextAlignmentJustified: alignment = kCAAlignmentJustified; break;
                default: break;
                }
    }
    // Written as a negation so that a NaN size is refused along with zero and negative ones.
    if (text.empty() || !color || !(size > 0))
        return;
    const CGFloat scale = contentsScale();
    const qreal width = std::max<CGFloat>(state.bounds.size.width, 0);
    const qreal height = std::max<CGFloat>(state.bounds.size.height, 0);

    QtBridge::paintWithQt(context, [&](QPainter& p, const QTransform&) {
        // The picture's own pixels, a point being `scale` of them, the first row at the top:
        // text is laid out from the top of the bounds, y down.
        p.setWorldTransform(QTransform::fromScale(scale, scale));
        p.setClipRect(QRectF(0, 0, width, height));
        // QTextLayout sizes a font for the screen unless the font is tied to the device.
        const QFont font(QtBridge::toQFont(fontName, size, p.device()), p.device());
        const QFontMetricsF metrics(font, p.device());
        QString string = QString::fromStdString(text);
        // Pairs go first, or the carriage return of each would stay in the text. QTextLayout
        // breaks lines at LineSeparator, not at a newline character.
        string.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        string.replace(QLatin1Char('\n'), QChar::LineSeparator);

        Qt::TextElideMode elide = Qt::ElideNone;
        if (m_truncation == kCATruncationStart)
            elide = Qt::ElideLeft;
        else if (m_truncation == kCATruncationMiddle)
            elide = Qt::ElideMiddle;
        else if (m_truncation == kCATruncationEnd)
            elide = Qt::ElideRight;

        QTextOption option;
        // AlignAbsolute keeps left and right as they are; without it Qt swaps them for
        // right-to-left text. Natural alignment falls to AlignLeading, which follows the text
        // direction.
        if (alignment == kCAAlignmentRight)
            option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        else if (alignment == kCAAlignmentCenter)
            option.setAlignment(Qt::AlignHCenter);
        else if (alignment == kCAAlignmentJustified)
            option.setAlignment(Qt::AlignJustify);
        else if (alignment == kCAAlignmentLeft)
            option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        else
            option.setAlignment(Qt::AlignLeading);
        // Either mode still breaks at the separators put in above. When wrapping, a word wider
        // than the bounds is split.
        option.setWrapMode(m_wrapped ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);

        const auto layOut = [&](const QString& s, QTextLayout& layout, qreal& y, bool stopAtHeight) {
            layout.setText(s);
            layout.setFont(font);
            layout.setTextOption(option);
            layout.beginLayout();
            for (;;) {
                QTextLine line = layout.createLine();
                if (!line.isValid())
                    break;
                line.setLineWidth(width);
                line.setPosition(QPointF(0, y));
                y += line.height();
                if (stopAtHeight && y > height + 1e-6)
                    break;
            }
            layout.endLayout();
        };

        p.setPen(QtBridge::toQColor(*color));
        QTextLayout layout(QString(), font, p.device());
        layout.setCacheEnabled(true);
        qreal y = 0;
        layOut(string, layout, y, false);
        // Without truncation the whole layout is drawn and the clip rectangle cuts off what
        // overflows.
        if (elide == Qt::ElideNone) {
            layout.draw(&p, QPointF(0, 0));
            return;
        }
        // Shorten the lines that do not fit: each too wide line of unwrapped text, or the last
        // line that fits of wrapped text when more follows.
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            QString part = string.mid(line.textStart(), line.textLength());
            const bool last = line.y() + line.height() <= height + 1e-6
                && (i + 1 == layout.lineCount()
                    || layout.lineAt(i + 1).y() + layout.lineAt(i + 1).height() > height + 1e-6);
            // Wrapped lines before the last already fit the width and are drawn as laid out;
            // unwrapped text goes on to the width check line by line.
            if (m_wrapped && !last) {
                if (line.y() + line.height() > height + 1e-6)
                    break;
                line.draw(&p, QPointF(0, 0));
                continue;
            }
            // The line's own part was wrapped to fit, so measuring it alone would give no
            // ellipsis; the rest of the text is taken with it.
            if (m_wrapped && i + 1 < layout.lineCount())
                part = string.mid(line.textStart());
            if (metrics.horizontalAdvance(part) > width + 1e-6)
                part = metrics.elidedText(part, elide, width);
            // The shortened text differs from what the full layout holds, so it gets a one-line
            // layout of its own, with the same alignment and at the original line's y. NoWrap
            // keeps it from breaking again.
            QTextLayout single(part, font, p.device());
            QTextOption one = option;
            one.setWrapMode(QTextOption::NoWrap);
            single.setTextOption(one);
            single.beginLayout();
            QTextLine shortened = single.createLine();
            if (shortened.isValid()) {
                shortened.setLineWidth(width);
                shortened.setPosition(QPointF(0, line.y()));
            }
            single.endLayout();
            single.draw(&p, QPointF(0, 0));
            // The last line stood for all remaining text; unwrapped text continues with its next
            // line.
            if (m_wrapped)
                break;
        }
    });
}
