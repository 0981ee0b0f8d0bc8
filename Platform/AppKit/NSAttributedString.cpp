/*
 * Keeps text as a list of UTF-16 runs and converts from and to UTF-8 at the edges. Lookups and
 * measurements walk the runs from the front, so an index has meaning only relative to the run
 * lengths before it. Edits either add a run at the end or rebuild the whole list. Empty text is
 * not added as a run, and neighbouring runs with equal attributes are not merged.
 */
#include "Platform/AppKit/NSAttributedString.h"

#include "Platform/CoreGraphics/QtBridge.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QString>

#include <algorithm>

namespace {

std::u16string toUtf16(const std::string& text)
{
    const QString q = QString::fromStdString(text);
    return q.toStdU16String();
}

std::string toUtf8(const std::u16string& text)
{
    return QString::fromStdU16String(text).toStdString();
}

} // namespace

NSAttributedString::NSAttributedString(const std::string& string, const NSAttributeDictionary& attributes)
{
    if (!string.empty())
        m_runs.push_back({toUtf16(string), attributes});
}

std::string NSAttributedString::string() const
{
    std::u16string all;
    // Runs are joined before the conversion, so a surrogate pair divided between two runs still
    // becomes one UTF-8 character.
    for (const Run& run : m_runs)
        all += run.text;
    return toUtf8(all);
}

NSInteger NSAttributedString::length() const
{
    NSInteger total = 0;
    for (const Run& run : m_runs)
        total += static_cast<NSInteger>(run.text.size());
    return total;
}

NSAttributeDictionary NSAttributedString::attributesAtIndex(NSInteger index) const
{
    if (index < 0)
        return {};
    // With runs of 2 and 3 units, index 3 fails the first test, becomes 1 and finds the second
    // run.
    for (const Run& run : m_runs) {
        if (index < static_cast<NSInteger>(run.text.size()))
            return run.attributes;
        index -= static_cast<NSInteger>(run.text.size());
    }
    return {};
}

CGSize NSAttributedString::size() const
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {0, 0};
    CGFloat width = 0;
    CGFloat height = 0;
    for (const Run& run : m_runs) {
        std::string name = "Helvetica";
        CGFloat pointSize = 12;
        if (auto found = run.attributes.find(NSFontAttributeName); found != run.attributes.end()) {
            if (const auto* font = std::get_if<CTFontRef>(&found->second); font && *font) {
                name = (*font)->name();
                pointSize = (*font)->size();
            }
        }
        const QFontMetricsF metrics(QtBridge::toQFont(name, pointSize, QtBridge::pointDevice()),
                                    QtBridge::pointDevice());
        // Widths add up along the line, while the tallest run sets the height.
        width += metrics.horizontalAdvance(QString::fromStdU16String(run.text));
        height = std::max(height, metrics.height());
    }
    return {width, height};
}

CFAttributedStringRef NSAttributedString::flattened() const
{
    return CFAttributedStringCreate(string(), attributesAtIndex(0));
}

void NSMutableAttributedString::appendString(const std::string& string, const NSAttributeDictionary& attributes)
{
    if (!string.empty())
        m_runs.push_back({toUtf16(string), attributes});
}

void NSMutableAttributedString::replaceCharactersInRange(NSRange range, const std::string& string)
{
    const NSInteger total = length();
    const NSInteger start = std::clamp<NSInteger>(range.location, 0, total);
    const NSInteger end = std::clamp<NSInteger>(NSMaxRange(range), start, total);
    // Read from the old runs before they are rebuilt. An insertion at 0 looks up index -1 and so
    // gets no attributes.
    const NSAttributeDictionary attributes = start < end ? attributesAtIndex(start) : attributesAtIndex(start - 1);

    std::vector<Run> runs;
    NSInteger offset = 0;
    bool inserted = false;
    auto insert = [&] {
        if (!inserted && !string.empty())
            runs.push_back({toUtf16(string), attributes});
        inserted = true;
    };
    // When units 1 and 2 of the runs "ab" and "cde" are replaced by "X", the first run leaves "a",
    // "X" follows, and the second run is kept from offset 1, "de".
    for (const Run& run : m_runs) {
        const NSInteger runStart = offset;
        const NSInteger runEnd = offset + static_cast<NSInteger>(run.text.size());
        offset = runEnd;
        if (runEnd <= start) {
            runs.push_back(run);
            continue;
        }
        if (runStart < start)
            runs.push_back({run.text.substr(0, static_cast<std::size_t>(start - runStart)), run.attributes});
        insert();
        if (runEnd > end) {
            const NSInteger keepFrom = std::max(end, runStart) - runStart;
            runs.push_back({run.text.substr(static_cast<std::size_t>(keepFrom)), run.attributes});
        }
    }
    // Inserts here when the text is empty or the range starts at its end; otherwise the flag is
    // already set and this call does nothing.
    insert();
    m_runs = std::move(runs);
}
