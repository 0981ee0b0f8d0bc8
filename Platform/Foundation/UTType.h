#pragma once

#include "Platform/Foundation/NSURL.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Uniform type identifiers: a fixed table of the types the system meets, each with the types it
// conforms to, its file-name extensions and four-character codes. A file's type is found from
// its extension alone (case-insensitive); contents are never read. Identifiers compare without
// regard to case. An extension the table does not know gets a dynamic identifier ("dyn." ...)
// that conforms to public.data and public.item only.
//
// Every extension FFmpeg commonly reads as video is a movie (conforms to public.movie).

inline constexpr char kUTTagClassFilenameExtension[] = "public.filename-extension";
inline constexpr char kUTTagClassOSType[] = "com.apple.ostype";

inline constexpr char kUTTypeItem[] = "public.item";
inline constexpr char kUTTypeContent[] = "public.content";
inline constexpr char kUTTypeCompositeContent[] = "public.composite-content";
inline constexpr char kUTTypeData[] = "public.data";
inline constexpr char kUTTypeDirectory[] = "public.directory";
inline constexpr char kUTTypeFolder[] = "public.folder";
inline constexpr char kUTTypePackage[] = "com.apple.package";
inline constexpr char kUTTypeBundle[] = "com.apple.bundle";
inline constexpr char kUTTypeApplicationBundle[] = "com.apple.application-bundle";
inline constexpr char kUTTypeText[] = "public.text";
inline constexpr char kUTTypePlainText[] = "public.plain-text";
inline constexpr char kUTTypeHTML[] = "public.html";
inline constexpr char kUTTypeXML[] = "public.xml";
inline constexpr char kUTTypeJSON[] = "public.json";
inline constexpr char kUTTypePropertyList[] = "com.apple.property-list";
inline constexpr char kUTTypePDF[] = "com.adobe.pdf";
inline constexpr char kUTTypeImage[] = "public.image";
inline constexpr char kUTTypePNG[] = "public.png";
inline constexpr char kUTTypeJPEG[] = "public.jpeg";
inline constexpr char kUTTypeTIFF[] = "public.tiff";
inline constexpr char kUTTypeGIF[] = "com.compuserve.gif";
inline constexpr char kUTTypeBMP[] = "com.microsoft.bmp";
inline constexpr char kUTTypeAudiovisualContent[] = "public.audiovisual-content";
inline constexpr char kUTTypeMovie[] = "public.movie";
inline constexpr char kUTTypeVideo[] = "public.video";
inline constexpr char kUTTypeAudio[] = "public.audio";
inline constexpr char kUTTypeQuickTimeMovie[] = "com.apple.quicktime-movie";
inline constexpr char kUTTypeMPEG[] = "public.mpeg";
inline constexpr char kUTTypeMPEG4[] = "public.mpeg-4";
inline constexpr char kUTTypeAppleProtectedMPEG4Video[] = "com.apple.protected-mpeg-4-video";
inline constexpr char kUTTypeAVIMovie[] = "public.avi";
inline constexpr char kUTTypeMP3[] = "public.mp3";
inline constexpr char kUTTypeMPEG4Audio[] = "public.mpeg-4-audio";
inline constexpr char kUTTypeWaveformAudio[] = "com.microsoft.waveform-audio";

// What the table declares about a type.
struct UTTypeDeclaration {
    std::string identifier;
    std::vector<std::string> conformsTo; // the direct parents
    std::string description;
    std::vector<std::string> filenameExtensions;
    std::vector<uint32_t> osTypes;
};

// The type of a tag (an extension or a four-character code, the latter written as its four
// characters), conforming to conformingTo when given: the table's first such type, else a dynamic
// identifier. None for an empty tag or an unknown tag class.
std::optional<std::string>
UTTypeCreatePreferredIdentifierForTag(std::string_view tagClass, std::string_view tag,
                                      std::optional<std::string_view> conformingTo = std::nullopt);
// The first tag of the class that the type declares ("mov" for a QuickTime movie), or none.
std::optional<std::string> UTTypeCopyPreferredTagWithClass(std::string_view identifier, std::string_view tagClass);

// A four-character code as the text of its four characters (each byte as U+0000 to U+00FF), the
// form a tag of the class kUTTagClassOSType takes: 'MooV' gives "MooV".
std::string UTCreateStringForOSType(uint32_t type);
// The reverse: the code of a text of exactly four such characters; 0 for any other text.
uint32_t UTGetOSTypeFromString(std::string_view text);

bool UTTypeEqual(std::string_view a, std::string_view b);
// Whether a is b or conforms to it through the table's parents.
bool UTTypeConformsTo(std::string_view a, std::string_view b);
bool UTTypeIsDynamic(std::string_view identifier);

std::optional<std::string> UTTypeCopyDescription(std::string_view identifier);
std::optional<UTTypeDeclaration> UTTypeCopyDeclaration(std::string_view identifier);
// No type on this system is declared by a bundle: always none.
std::optional<NSURL> UTTypeCopyDeclaringBundleURL(std::string_view identifier);
