/*
 * Answers questions about uniform type identifiers from one fixed table, built on first use and
 * not changed afterwards. Lookups by identifier scan it in order through find(), while lookups by
 * tag scan the extensions or codes of each entry. Conformance is worked out on demand by walking
 * from a type to its parents, and the tag lookup uses that walk to filter its candidates. A tag
 * the table lacks is encoded into a "dyn." identifier, which conformance recognises by its prefix,
 * without any table entry.
 */
#include "Platform/Foundation/UTType.h"

#include "Platform/Foundation/UnicodeText.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

namespace {

// Takes exactly four characters plus the terminating zero; a literal of any other length does not
// compile. The first character lands in the highest byte, so "MooV" gives 0x4D6F6F56, the same
// order UTGetOSTypeFromString() builds, which lets the two be compared directly.
constexpr uint32_t fourCharCode(const char (&code)[5])
{
    // The uint8_t step keeps a character above 0x7F from being sign-extended over the bytes beside
    // it.
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8)
        | uint32_t(uint8_t(code[3]));
}

// Initialised once, even when several threads make the first call, and handed out as const. The
// pointers find() returns into it therefore stay valid. Order matters: a tag lookup returns the
// first entry that fits.
const std::vector<UTTypeDeclaration>& table()
{
    static const std::vector<UTTypeDeclaration> types = [] {
        std::vector<UTTypeDeclaration> t;
        // The first extension and the first code given are the preferred ones, returned by
        // UTTypeCopyPreferredTagWithClass(). Extensions must be written in lower case and without
        // a dot, since lookups compare them exactly with a lowercased tag.
        const auto add = [&t](const char* identifier, std::initializer_list<const char*> parents,
                              const char* description, std::initializer_list<const char*> extensions,
                              std::initializer_list<uint32_t> codes = {}) {
            UTTypeDeclaration type;
            type.identifier = identifier;
            type.conformsTo.assign(parents.begin(), parents.end());
            type.description = description;
            type.filenameExtensions.assign(extensions.begin(), extensions.end());
            type.osTypes.assign(codes.begin(), codes.end());
            t.push_back(std::move(type));
        };

        // Roots and abstract types.
        add(kUTTypeItem, {}, "item", {});
        add(kUTTypeContent, {}, "content", {});
        add(kUTTypeCompositeContent, {kUTTypeContent}, "composite content", {});
        add(kUTTypeData, {kUTTypeItem}, "data", {});
        // Directories descend from public.item but not from public.data, so a test against
        // public.data tells files from folders and packages.
        add(kUTTypeDirectory, {kUTTypeItem}, "directory", {});
        add(kUTTypeFolder, {kUTTypeDirectory}, "folder", {});
        add(kUTTypePackage, {kUTTypeDirectory}, "package", {});
        add(kUTTypeBundle, {kUTTypeDirectory}, "bundle", {});
        add(kUTTypeAudiovisualContent, {kUTTypeData, kUTTypeContent}, "audiovisual content", {});
        add(kUTTypeMovie, {kUTTypeAudiovisualContent}, "movie", {});
        // This is a child of public.movie, not its parent. The containers below hang from
        // public.movie, so they do not conform to public.video.
        add(kUTTypeVideo, {kUTTypeMovie}, "video", {});
        add(kUTTypeAudio, {kUTTypeAudiovisualContent}, "audio", {});
        add(kUTTypeImage, {kUTTypeData, kUTTypeContent}, "image", {});
        add(kUTTypeText, {kUTTypeData, kUTTypeContent}, "text", {});

        // Movies: the open panel's extensions, then the other containers FFmpeg reads.
        add(kUTTypeQuickTimeMovie, {kUTTypeMovie}, "QuickTime movie", {"mov", "qt"}, {fourCharCode("MooV")});
        add(kUTTypeMPEG4, {kUTTypeMovie}, "MPEG-4 movie", {"mp4"}, {fourCharCode("mpg4")});
        add("com.apple.m4v-video", {kUTTypeMovie}, "MPEG-4 video", {"m4v"}, {fourCharCode("M4V ")});
        add("public.3gpp", {kUTTypeMovie}, "3GPP movie", {"3gp", "3gpp", "sdv", "3g"});
        add("public.3gpp2", {kUTTypeMovie}, "3GPP2 movie", {"3g2", "3gp2"});
        add("com.kadrix.4k-movie", {kUTTypeMovie}, "4K movie", {"4k"});
        add("org.matroska.mkv", {kUTTypeMovie}, "Matroska movie", {"mkv"});
        add("org.webmproject.webm", {kUTTypeMovie}, "WebM movie", {"webm"});
        add(kUTTypeAVIMovie, {kUTTypeMovie}, "AVI movie", {"avi"});
        add(kUTTypeMPEG, {kUTTypeMovie}, "MPEG movie", {"mpg", "mpeg"}, {fourCharCode("MPG ")});
        add("public.mpeg-2-transport-stream", {kUTTypeMovie}, "MPEG-2 transport stream", {"ts", "m2ts", "mts"});
        add("com.microsoft.windows-media-wmv", {kUTTypeMovie}, "Windows Media video", {"wmv"});
        add("com.adobe.flash.video", {kUTTypeMovie}, "Flash video", {"flv"});
        add("org.xiph.ogv", {kUTTypeMovie}, "Ogg video", {"ogv"});

        // Images.
        add(kUTTypePNG, {kUTTypeImage}, "PNG image", {"png"}, {fourCharCode("PNGf")});
        add(kUTTypeJPEG, {kUTTypeImage}, "JPEG image", {"jpeg", "jpg", "jpe"}, {fourCharCode("JPEG")});
        add(kUTTypeTIFF, {kUTTypeImage}, "TIFF image", {"tiff", "tif"}, {fourCharCode("TIFF")});
        add(kUTTypeGIF, {kUTTypeImage}, "GIF image", {"gif"}, {fourCharCode("GIFf")});
        add(kUTTypeBMP, {kUTTypeImage}, "Windows bitmap image", {"bmp"}, {fourCharCode("BMPf")});
        add("public.heic", {kUTTypeImage}, "HEIF image", {"heic"});
        add("org.webmproject.webp", {kUTTypeImage}, "WebP image", {"webp"});

        // Sound.
        add(kUTTypeMP3, {kUTTypeAudio}, "MP3 audio", {"mp3"}, {fourCharCode("MPG3")});
        add(kUTTypeMPEG4Audio, {kUTTypeAudio}, "MPEG-4 audio", {"m4a"});
        add(kUTTypeWaveformAudio, {kUTTypeAudio}, "Waveform audio", {"wav", "wave"}, {fourCharCode("WAVE")});
        add("public.aiff-audio", {kUTTypeAudio}, "AIFF audio", {"aiff", "aif"}, {fourCharCode("AIFF")});
        add("public.aac-audio", {kUTTypeAudio}, "AAC audio", {"aac"});
        add("org.xiph.flac", {kUTTypeAudio}, "FLAC audio", {"flac"});
        add("com.apple.coreaudio-format", {kUTTypeAudio}, "Core Audio file", {"caf"});

        // Documents and text.
        add(kUTTypePlainText, {kUTTypeText}, "plain text", {"txt", "text"}, {fourCharCode("TEXT")});
        add(kUTTypeHTML, {kUTTypeText}, "HTML text", {"html", "htm"});
        add(kUTTypeXML, {kUTTypeText}, "XML text", {"xml"});
        add(kUTTypeJSON, {kUTTypeText}, "JSON text", {"json"});
        add(kUTTypePropertyList, {kUTTypeData}, "property list", {"plist"});
        add("com.apple.strings-text", {kUTTypeText}, "strings file", {"strings"});
        add(kUTTypePDF, {kUTTypeData, kUTTypeCompositeContent}, "PDF document", {"pdf"}, {fourCharCode("PDF ")});
        add("public.rtf", {kUTTypeText}, "rich text", {"rtf"});

        // Folders that are shown as one item.
        add(kUTTypeApplicationBundle, {kUTTypePackage, kUTTypeBundle}, "application", {"app"}, {fourCharCode("APPL")});
        add("com.apple.plugin", {kUTTypePackage, kUTTypeBundle}, "plug-in", {"plugin", "bundle"});
        add("com.apple.kernel-extension", {kUTTypePackage, kUTTypeBundle}, "kernel extension", {"kext"});
        // Conforms to public.content through its second parent, yet not to public.data, since its
        // first parent leads to a directory.
        add("com.apple.rtfd", {kUTTypePackage, kUTTypeCompositeContent}, "rich text with attachments", {"rtfd"});
        add("com.apple.framework", {kUTTypeBundle}, "framework", {"framework"});
        return t;
    }();
    return types;
}

// Works byte by byte and keeps the length, so an offset found in the result also holds in the
// original text. The cast is needed because std::tolower is undefined for negative char values.
std::string asciiLowercased(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Both prefixes must stay in lower case, because one is compared with a lowercased identifier, and
// must begin with "dyn." for UTTypeIsDynamic() to recognise what is built from them.
constexpr std::string_view kDynamicExtensionPrefix = "dyn.filename-extension.";
constexpr std::string_view kDynamicOSTypePrefix = "dyn.ostype.";

const UTTypeDeclaration* find(std::string_view identifier)
{
    for (const auto& type : table())
        if (UTTypeEqual(type.identifier, identifier))
            return &type;
    return nullptr;
}

// Depth-first walk up the parents. For public.png against public.data it goes from public.png to
// public.image to public.data and succeeds at depth 2.
bool conforms(std::string_view a, std::string_view b, int depth)
{
    // Tested before any lookup, so an identifier that the table lacks still conforms to itself.
    if (UTTypeEqual(a, b))
        return true;
    // Bounds the recursion, so that a cycle among the declared parents would end instead of
    // exhausting the stack.
    if (depth > 16)
        return false;
    if (UTTypeIsDynamic(a))
        return UTTypeEqual(b, kUTTypeData) || UTTypeEqual(b, kUTTypeItem);
    const UTTypeDeclaration* type = find(a);
    if (!type)
        return false;
    // A root type has no parents, so any_of gives false and that branch ends.
    return std::any_of(type->conformsTo.begin(), type->conformsTo.end(),
                       [&](const std::string& parent) { return conforms(parent, b, depth + 1); });
}

} // namespace

std::optional<std::string> UTTypeCreatePreferredIdentifierForTag(std::string_view tagClass, std::string_view tag,
                                                                 std::optional<std::string_view> conformingTo)
{
    if (tag.empty())
        return std::nullopt;
    const bool byExtension = tagClass == kUTTagClassFilenameExtension;
    const bool byOSType = tagClass == kUTTagClassOSType;
    if (!byExtension && !byOSType)
        return std::nullopt;
    // The tag is an extension without its dot: "MOV" becomes "mov" and matches, while ".mov" would
    // match nothing.
    const std::string extension = byExtension ? UnicodeText::lowercased(tag) : std::string();
    const uint32_t code = byOSType ? UTGetOSTypeFromString(tag) : 0;
    // Zero is how UTGetOSTypeFromString() reports text that is not a code, so it cannot serve as a
    // tag.
    if (byOSType && code == 0)
        return std::nullopt;
    for (const auto& type : table()) {
        const bool tagged = byExtension
            ? std::find(type.filenameExtensions.begin(), type.filenameExtensions.end(), extension)
                != type.filenameExtensions.end()
            : std::find(type.osTypes.begin(), type.osTypes.end(), code) != type.osTypes.end();
        // A tagged type that fails the conformance test does not end the search; a later entry may
        // still fit. With "mp4" and public.image none does, and the check after the loop answers
        // none.
        if (tagged && (!conformingTo || UTTypeConformsTo(type.identifier, *conformingTo)))
            return type.identifier;
    }
    // A dynamic type conforms to public.data alone: none when another type was asked for.
    if (conformingTo && !UTTypeEqual(*conformingTo, kUTTypeData) && !UTTypeEqual(*conformingTo, kUTTypeItem))
        return std::nullopt;
    if (byExtension)
        return std::string(kDynamicExtensionPrefix) + extension;
    static const char* hex = "0123456789abcdef";
    std::string identifier(kDynamicOSTypePrefix);
    // Writes eight hex digits, highest first and with leading zeros kept: the unknown code "abcd"
    // gives "dyn.ostype.61626364".
    for (int shift = 28; shift >= 0; shift -= 4)
        identifier.push_back(hex[(code >> shift) & 15]);
    return identifier;
}

std::optional<std::string> UTTypeCopyPreferredTagWithClass(std::string_view identifier, std::string_view tagClass)
{
    const UTTypeDeclaration* type = find(identifier);
    if (tagClass == kUTTagClassFilenameExtension) {
        if (type && !type->filenameExtensions.empty())
            return type->filenameExtensions.front();
        const std::string lowered = asciiLowercased(identifier);
        // The prefix matches in any case, but the extension is cut from the identifier as given,
        // so its own case is kept.
        if (lowered.rfind(kDynamicExtensionPrefix, 0) == 0)
            return std::string(identifier.substr(kDynamicExtensionPrefix.size()));
    }
    if (tagClass == kUTTagClassOSType && type && !type->osTypes.empty())
        return UTCreateStringForOSType(type->osTypes.front());
    return std::nullopt;
}

std::string UTCreateStringForOSType(uint32_t type)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        UnicodeText::append(text, static_cast<char32_t>((type >> shift) & 0xFF));
    return text;
}

// Counts decoded characters rather than bytes, as a character above U+007F takes more than one
// byte in UTF-8.
uint32_t UTGetOSTypeFromString(std::string_view text)
{
    uint32_t code = 0;
    std::size_t offset = 0;
    int count = 0;
    while (offset < text.size()) {
        const char32_t c = UnicodeText::decode(text, offset);
        // A larger character would spill into its neighbour's byte, and a fifth would push the
        // first out of the code.
        if (c > 0xFF || ++count > 4)
            return 0;
        code = (code << 8) | static_cast<uint32_t>(c);
    }
    return count == 4 ? code : 0;
}

// The sizes are compared first because std::equal reads as many characters from b as a has.
bool UTTypeEqual(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool UTTypeConformsTo(std::string_view a, std::string_view b)
{
    return conforms(a, b, 0);
}

// Something must follow the prefix: "dyn." alone is not dynamic.
bool UTTypeIsDynamic(std::string_view identifier)
{
    return identifier.size() > 4 && UTTypeEqual(identifier.substr(0, 4), "dyn.");
}

std::optional<std::string> UTTypeCopyDescription(std::string_view identifier)
{
    if (const UTTypeDeclaration* type = find(identifier))
        return type->description;
    return std::nullopt;
}

// Hands out a copy, so a caller's changes cannot reach the shared table. Dynamic identifiers have
// no entry and give none.
std::optional<UTTypeDeclaration> UTTypeCopyDeclaration(std::string_view identifier)
{
    if (const UTTypeDeclaration* type = find(identifier))
        return *type;
    return std::nullopt;
}

std::optional<NSURL> UTTypeCopyDeclaringBundleURL(std::string_view)
{
    return std::nullopt;
}
