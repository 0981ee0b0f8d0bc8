/*
 * Builds file names that fit a folder, and finds free ones. Each piece is first cleaned, then
 * fitted() cuts the titles to a common length and leaves the rest to shortened(). candidate() adds
 * the numbered mark and the last check of the name; the location functions append its result to
 * the folder. All lengths are in bytes, and no state is kept between calls, so the folder's rules
 * are read again for each location request.
 */
#include "OrbelMovieKit/Core/Sources/Task/TaskOutputName.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

constexpr std::size_t fallbackNameLimit = 255;
// Files are written through a temporary file beside the target, named "." + name + a suffix:
// a name must leave room for it, or the write fails at the very limit.
constexpr std::size_t temporaryNameOverhead = 14;
// An extension longer than this is no extension worth keeping: the name is cut as a whole.
constexpr std::size_t longestKeptExtension = 32;

bool isContinuationByte(char c)
{
    // In UTF-8 each byte after a character's first has 10 as its top bits, which gives 0x80 to
    // 0xBF.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Splits "clip.final.png" into ("clip.final", ".png"); a leading dot starts no extension.
std::pair<std::string, std::string> splitExtension(const std::string& name)
{
    // The length tested includes the dot, so at most 31 bytes may follow it. The last dot counts:
    // "a.tar.gz" gives "a.tar" and ".gz".
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.size() - dot > longestKeptExtension)
        return {name, ""};
    return {name.substr(0, dot), name.substr(dot)};
}

std::string withoutSeparators(const std::string& text)
{
    std::string clean;
    clean.reserve(text.size());
    for (const char c : text)
        if (c != '/' && c != '\0')
            clean.push_back(c);
    return clean;
}

// Separators out, refused characters replaced: byte for byte, so the lengths hold.
std::string cleanedPiece(const std::string& text, const FileSystemTraits& traits)
{
    return traits.acceptableCharacters(withoutSeparators(text));
}

// Bytes the titles take together when each is cut to `cap`; shorter ones count in full. The sum
// never falls as `cap` grows, which the halving in fitted() depends on.
std::size_t titleBytes(const TaskOutputName::Pieces& pieces, std::size_t cap)
{
    std::size_t total = 0;
    for (const auto& piece : pieces)
        if (piece.isTitle)
            total += std::min(piece.text.size(), cap);
    return total;
}

} // namespace

std::optional<std::string> TaskOutputName::sanitized(const std::string& name)
{
    std::string clean = withoutSeparators(name);
    if (clean.empty() || clean == "." || clean == "..")
        return std::nullopt;
    return clean;
}

TaskOutputName::Rules TaskOutputName::rulesForFolder(const NSURL& folder)
{
    return Rules(nameLimit(folder), FileSystemTraits::ofFolder(folder.path()));
}

std::size_t TaskOutputName::nameLimit(const NSURL& folder)
{
    // pathconf gives -1 both on failure and when there is no fixed limit; the fallback serves for
    // both.
    const long reported = ::pathconf(folder.path().c_str(), _PC_NAME_MAX);
    const std::size_t limit = reported > 0 ? static_cast<std::size_t>(reported) : fallbackNameLimit;
    // 255 becomes 241. A limit of 28 or less is used whole, because the subtraction would leave
    // very little, or wrap around below 14.
    return limit > 2 * temporaryNameOverhead ? limit - temporaryNameOverhead : limit;
}

std::string TaskOutputName::truncatedUTF8(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    // text[end] is the first byte dropped. If it continues a character, the cut would split that
    // character, so the end moves back to its first byte. With "aé" (3 bytes) and limit 2, text[2]
    // is a continuation byte, end becomes 1 and "a" remains.
    std::size_t end = limit;
    while (end > 0 && isContinuationByte(text[end]))
        --end;
    return text.substr(0, end);
}

std::string TaskOutputName::shortened(const std::string& name, std::size_t limit)
{
    if (name.size() <= limit)
        return name;
    const auto [stem, extension] = splitExtension(name);
    // An extension that fills the limit leaves no room for a stem, and the subtraction below could
    // wrap around, so the name is cut as plain text.
    if (extension.empty() || extension.size() >= limit)
        return truncatedUTF8(name, limit);
    // "holiday.png" with limit 8 keeps 4 bytes of the stem and becomes "holi.png".
    return truncatedUTF8(stem, limit - extension.size()) + extension;
}

std::string TaskOutputName::fitted(const Pieces& pieces, const Rules& rules)
{
    const std::size_t limit = rules.limit;
    Pieces clean;
    std::size_t total = 0;
    for (const auto& piece : pieces) {
        clean.push_back({cleanedPiece(piece.text, rules.traits), piece.isTitle});
        total += clean.back().text.size();
    }
    const auto joined = [&] {
        std::string name;
        for (const auto& piece : clean)
            name += piece.text;
        return name;
    };
    if (total <= limit)
        return joined();
    // The largest length every title can keep with the whole within the limit (0 when the
    // titles cannot make enough room), found by halving.
    const std::size_t titles = titleBytes(clean, SIZE_MAX);
    const std::size_t others = total - titles;
    std::size_t cap = 0;
    // When the other pieces already fill the limit, cap stays 0: the titles vanish and shortened()
    // cuts what is left.
    if (others < limit) {
        std::size_t low = 0;
        std::size_t high = 0;
        for (const auto& piece : clean)
            high = std::max(high, piece.text.size());
        // Titles of 10 and 4 bytes beside one other piece of 8, limit 20: middle 5 fits (17), 8
        // fits (20), 9 does not (21), so cap is 8. The middle is rounded up because `low = middle`
        // would otherwise loop forever once high is low + 1.
        while (low < high) {
            const std::size_t middle = low + (high - low + 1) / 2;
            if (others + titleBytes(clean, middle) <= limit)
                low = middle;
            else
                high = middle - 1;
        }
        cap = low;
    }
    for (auto& piece : clean)
        if (piece.isTitle)
            piece.text = truncatedUTF8(piece.text, cap);
    // Cuts at character boundaries can only make the titles shorter than cap, so this changes the
    // name only when the other pieces alone exceed the limit.
    return shortened(joined(), limit);
}

std::optional<std::string> TaskOutputName::candidate(const Pieces& pieces, const Rules& rules, int n)
{
    const std::string first = fitted(pieces, rules);
    // The separators are already out, so this only refuses an empty name, "." or "..". It tests
    // the name without its mark, so a refusal does not depend on n.
    if (!sanitized(first))
        return std::nullopt;
    if (n < 0)
        return rules.traits.acceptableName(first);
    const std::string mark = " (" + std::to_string(n) + ")";
    // The mark's bytes come off the limit before fitting: with 241, " (12)" leaves 236 for the
    // name. A limit no longer than the mark becomes 0 instead of wrapping around.
    const Rules shorter(rules.limit > mark.size() ? rules.limit - mark.size() : 0, rules.traits);
    const auto [stem, extension] = splitExtension(fitted(pieces, shorter));
    return rules.traits.acceptableName(stem + mark + extension);
}

std::optional<NSURL> TaskOutputName::locationInFolder(const NSURL& folder, const std::string& name)
{
    // As the piece is not a title, a long name is cut by shortened() and keeps its extension.
    return locationInFolder(folder, Pieces{{name, false}});
}

std::optional<NSURL> TaskOutputName::locationInFolder(const NSURL& folder, const Pieces& pieces)
{
    const auto name = candidate(pieces, rulesForFolder(folder), -1);
    if (!name)
        return std::nullopt;
    return folder.URLByAppendingPathComponent(*name);
}

std::optional<NSURL> TaskOutputName::firstFreeLocationInFolder(const NSURL& folder, const Pieces& pieces)
{
    const Rules rules = rulesForFolder(folder);
    // Starts at -1 to try the plain name first, then " (0)", " (1)" and so on.
    for (int n = -1; n < mostAlternatives; ++n) {
        const auto name = candidate(pieces, rules, n);
        if (!name)
            return std::nullopt;
        const NSURL location = folder.URLByAppendingPathComponent(*name);
        std::error_code error;
        // symlink_status does not follow links, so a link whose target is gone still counts as
        // taken.
        if (!std::filesystem::exists(std::filesystem::symlink_status(location.path(), error)))
            return location;
    }
    return std::nullopt;
}
