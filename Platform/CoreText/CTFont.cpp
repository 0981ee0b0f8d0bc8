/*
 * Turns a font name and size into a Qt font and answers family, metric and glyph queries from it.
 * Creating a font only stores its values; the name is split into family and style, and matched
 * against the installed families, when a query or a drawing needs the face. Faces found are kept
 * in a process-wide map shared by all callers. Metrics and glyphs are read at 72 dots per inch,
 * where a point equals one unit, and the queries that need Qt's font database first check for a
 * GUI application.
 */
#include "Platform/CoreText/CTFont.h"

#include "Platform/CoreGraphics/QtBridge.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRawFont>

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace {

struct Face {
    QString family;
    QFont::Weight weight = QFont::Normal;
    bool italic = false;
};

// Drops white space and case, so that "Times New Roman" and "TimesNewRoman" compare equal.
QString compact(const QString& text)
{
    QString out;
    for (QChar c : text)
        if (!c.isSpace())
            out += c.toLower();
    return out;
}

// A compacted name without the "PSMT" or "MT" its foundry adds ("ArialMT", "Arial-BoldMT").
QString withoutFoundrySuffix(QString name)
{
    // The longer ending is tested first because it also ends in "mt": "timesnewromanpsmt" must
    // become "timesnewroman", not "timesnewromanps".
    if (name.endsWith(QLatin1String("psmt")))
        name.chop(4);
    else if (name.endsWith(QLatin1String("mt")))
        name.chop(2);
    return name;
}

// Weight and slant of a PostScript style suffix ("Bold", "BoldItalic", "LightOblique"...);
// false when the text is no style.
bool readStyle(QString style, Face& face)
{
    style = withoutFoundrySuffix(compact(style));
    bool known = false;
    // Cuts the first occurrence of a word out of the style. Whatever is left after all the cuts is
    // text that was not understood.
    const auto take = [&style, &known](const char* word) {
        const int at = style.indexOf(QLatin1String(word));
        if (at < 0)
            return false;
        style.remove(at, int(std::strlen(word)));
        known = true;
        return true;
    };
    if (take("italic") || take("oblique"))
        face.italic = true;
    // Longer words are tried before the shorter ones inside them: taking "bold" out of "semibold"
    // first would leave "semi" and the style would be rejected. "BoldItalic" loses "italic", then
    // "bold", and ends empty with weight Bold and the slant set.
    if (take("ultralight") || take("extralight"))
        face.weight = QFont::ExtraLight;
    else if (take("semibold") || take("demibold"))
        face.weight = QFont::DemiBold;
    else if (take("extrabold") || take("ultrabold"))
        face.weight = QFont::ExtraBold;
    else if (take("bold"))
        face.weight = QFont::Bold;
    else if (take("thin"))
        face.weight = QFont::Thin;
    else if (take("light"))
        face.weight = QFont::Light;
    else if (take("medium"))
        face.weight = QFont::Medium;
    else if (take("heavy") || take("black"))
        face.weight = QFont::Black;
    take("regular") || take("roman") || take("book") || take("normal") || take("plain");
    // Both conditions matter: "BoldCondensed" leaves "condensed" and is refused, and an empty
    // suffix is refused because no word was taken.
    return known && style.isEmpty();
}

// Gives the installed family to draw with, or an empty string when there is none, which makes the
// caller try its next choice.
QString substituteFamily(const QString& family)
{
    const QString key = withoutFoundrySuffix(compact(family));
    const auto available = [](const char* name) { return QFontDatabase::hasFamily(QLatin1String(name)); };
    if (key == QLatin1String("arial") || key == QLatin1String("helvetica") || key == QLatin1String("helveticaneue")) {
        if (available("Liberation Sans"))
            return QStringLiteral("Liberation Sans");
        return QString();
    }
    if (key == QLatin1String("times") || key == QLatin1String("timesnewroman")) {
        if (available("Liberation Serif"))
            return QStringLiteral("Liberation Serif");
        return QString();
    }
    if (key == QLatin1String("courier") || key == QLatin1String("couriernew")) {
        if (available("Liberation Mono"))
            return QStringLiteral("Liberation Mono");
        return QString();
    }
    if (QFontDatabase::hasFamily(family))
        return family;
    return QString();
}

// The map is locked for reading and for storing, but not during the lookup between them. Two
// threads may therefore resolve the same new name at once; emplace then keeps the first entry.
// Entries are never dropped, so a name keeps its face until the process ends.
Face resolveFace(const std::string& name)
{
    static std::mutex mutex;
    static std::map<std::string, Face> resolved;
    {
        const std::lock_guard lock(mutex);
        const auto found = resolved.find(name);
        if (found != resolved.end())
            return found->second;
    }
    Face face;
    const QString full = QString::fromStdString(name);
    QString family = full;
    const int hyphen = int(full.lastIndexOf(QLatin1Char('-')));
    if (hyphen > 0) {
        // Parsed into a separate face, since readStyle may already have set a weight or slant when
        // it returns false.
        Face styled;
        if (readStyle(full.mid(hyphen + 1), styled)) {
            face = styled;
            family = full.left(hyphen);
        }
    }
    QString chosen = substituteFamily(family);
    // Second try with the whole name, for a family whose own name has a hyphen followed by a style
    // word.
    if (chosen.isEmpty() && family != full)
        chosen = substituteFamily(full);
    if (chosen.isEmpty()) {
        // No such family: the system's sans-serif font.
        chosen = QFontDatabase::hasFamily(QStringLiteral("Liberation Sans"))
            ? QStringLiteral("Liberation Sans")
            : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }
    face.family = chosen;
    const std::lock_guard lock(mutex);
    resolved.emplace(name, face);
    return face;
}

// Not positive or not finite: 12 points. Sizes beyond what any page shows are held there.
CGFloat usableSize(CGFloat size)
{
    return size > 0 && std::isfinite(size) ? std::min<CGFloat>(size, 100000) : 12;
}

} // namespace

namespace QtBridge {

const QPaintDevice* pointDevice()
{
    // 72 dots per inch is 72 / 0.0254 = 2834.6 dots per metre, rounded to 2835. The image is
    // static, so the returned pointer stays valid for later callers.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return &device;
}

QFont toQFont(const std::string& name, CGFloat size, const QPaintDevice* device)
{
    if (!QtBridge::hasGuiApplication())
        return QFont();
    const Face face = resolveFace(name);
    QFont font(face.family);
    font.setWeight(face.weight);
    font.setItalic(face.italic);
    // Qt sizes points for the device's dots per inch (96 for screens and images); the platform's
    // point is one unit of the context.
    const int dpi = device ? device->logicalDpiY() : 72;
    // Cancels the scaling Qt applies for the device: size 12 at 96 dpi becomes 12 * 72 / 96 = 9
    // points, which Qt draws 9 * 96 / 72 = 12 pixels high. Without a device the size passes
    // unchanged.
    font.setPointSizeF(usableSize(size) * 72.0 / (dpi > 0 ? dpi : 72));
    // Hinting fits glyphs to the pixel grid of one resolution. Without it advances scale evenly,
    // so text measured at 72 dpi breaks much the same on other devices.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace QtBridge

CTFontRef CTFontCreateWithName(const std::string& name, CGFloat size, const CGAffineTransform* matrix)
{
    // The size is made usable here, so fonts created this way hold a positive, finite size. A null
    // matrix means identity.
    return std::make_shared<const CTFont>(name, usableSize(size), matrix ? *matrix : CGAffineTransformIdentity);
}

CGFloat CTFontGetSize(const CTFontRef& font)
{
    return font ? font->size() : 0;
}

std::string CTFontCopyPostScriptName(const CTFontRef& font)
{
    return font ? font->name() : std::string();
}

std::string CTFontCopyFamilyName(const CTFontRef& font)
{
    if (!font)
        return {};
    if (!QtBridge::hasGuiApplication())
        return font->name();
    return resolveFace(font->name()).family.toStdString();
}

namespace {

QFontMetricsF metrics(const CTFont& font)
{
    // The metrics must use the same device the font was sized for, or the dpi correction in
    // toQFont would not cancel out.
    return QFontMetricsF(QtBridge::toQFont(font.name(), font.size(), QtBridge::pointDevice()),
                         const_cast<QPaintDevice*>(QtBridge::pointDevice()));
}

} // namespace

CGFloat CTFontGetAscent(const CTFontRef& font)
{
    return font && QtBridge::hasGuiApplication() ? metrics(*font).ascent() : 0;
}

CGFloat CTFontGetDescent(const CTFontRef& font)
{
    return font && QtBridge::hasGuiApplication() ? metrics(*font).descent() : 0;
}

CGFloat CTFontGetLeading(const CTFontRef& font)
{
    return font && QtBridge::hasGuiApplication() ? metrics(*font).leading() : 0;
}

bool CTFontGetGlyphsForCharacters(const CTFontRef& font, std::span<const char16_t> characters,
                                  std::span<CGGlyph> glyphs)
{
    // Cleared before the early returns, so that a failing call still leaves zeros in the part it
    // covers. Glyph entries beyond the shorter length are not touched.
    const std::size_t count = std::min(characters.size(), glyphs.size());
    std::fill(glyphs.begin(), glyphs.begin() + std::ptrdiff_t(count), CGGlyph(0));
    if (!font || !QtBridge::hasGuiApplication())
        return false;
    const QRawFont raw = QRawFont::fromFont(QtBridge::toQFont(font->name(), font->size(), QtBridge::pointDevice()));
    if (!raw.isValid())
        return false;
    bool all = true;
    for (std::size_t i = 0; i < count; ++i) {
        // A surrogate pair has its glyph at the first unit and 0 at the second.
        const bool pair = QChar::isHighSurrogate(characters[i]) && i + 1 < characters.size()
            && QChar::isLowSurrogate(characters[i + 1]);
        const QString text = QString::fromUtf16(characters.data() + i, pair ? 2 : 1);
        const QList<quint32> indexes = raw.glyphIndexesForString(text);
        const quint32 glyph = indexes.isEmpty() ? 0 : indexes.front();
        // An index that does not fit 16 bits is reported as missing instead of being cut down to
        // the number of another glyph.
        glyphs[i] = CGGlyph(glyph <= 0xffff ? glyph : 0);
        all = all && glyphs[i] != 0;
        // Steps over the second unit, which keeps its 0 from the fill and does not count as
        // missing: "A" followed by a pair gives three entries, the last one 0, and can still
        // return true.
        if (pair)
            ++i;
    }
    return all;
}

CGFontRef CTFontCopyGraphicsFont(const CTFontRef& font)
{
    return font ? CGFontCreateWithFontName(font->name()) : nullptr;
}
