/*
 * Pins down two file format enums and the table that maps file extensions to type identifiers. The
 * first tests tie raw numbers to formats and their extensions, with unknown numbers giving none.
 * The rest look types up by extension, by identifier or by four-character code and ask what they
 * conform to. Names alone decide, so the paths under /nowhere need not exist.
 */
#include "OrbelFoundation/Core/Sources/Application/NSURL+Files.h"
#include "OrbelFoundation/Core/Sources/Text/FileUTI.h"
#include "OrbelFoundation/Core/Sources/Text/ImageFormat.h"
#include "OrbelFoundation/Core/Sources/Text/TimeLapseFormat.h"

#include <gtest/gtest.h>

TEST(FileFormats, RawValuesAndExtensions)
{
    struct ImageCase {
        NSInteger raw;
        std::optional<ImageFormat> format;
        const char* dotted;
    };
    // The numbers are spelled out, so reordering the enumerators fails here. A number past the
    // end, a negative one and NSNotFound must answer none instead of being cast to a format.
    const ImageCase images[] = {
        {0, ImageFormat::PNG, ".png"}, {1, ImageFormat::JPG, ".jpg"}, {2, ImageFormat::TIFF, ".tiff"},
        {3, std::nullopt, nullptr},    {-1, std::nullopt, nullptr},   {NSNotFound, std::nullopt, nullptr},
    };
    for (const auto& c : images) {
        SCOPED_TRACE(c.raw);
        const auto format = fileFormatWithRawValue<ImageFormat>(c.raw);
        // Has to stop the test on a mismatch: the rows without a format hold a null c.dotted,
        // which the comparisons below could not take.
        ASSERT_EQ(format, c.format);
        if (format) {
            EXPECT_EQ(rawValue(*format), c.raw);
            EXPECT_EQ(dottedFileExtension(*format), c.dotted);
            EXPECT_EQ("." + fileExtension(*format), c.dotted);
        }
    }

    EXPECT_EQ(fileFormatWithRawValue<TimeLapseFormat>(0), TimeLapseFormat::GIF);
    EXPECT_EQ(fileFormatWithRawValue<TimeLapseFormat>(1), TimeLapseFormat::M4V);
    EXPECT_EQ(fileFormatWithRawValue<TimeLapseFormat>(2), std::nullopt);
    EXPECT_EQ(fileFormatWithRawValue<TimeLapseFormat>(-1), std::nullopt);
    EXPECT_EQ(dottedFileExtension(TimeLapseFormat::GIF), ".gif");
    EXPECT_EQ(dottedFileExtension(TimeLapseFormat::M4V), ".m4v");
    EXPECT_EQ(rawValue(TimeLapseFormat::M4V), 1);
}

TEST(FileFormats, HashIsTheRawValue)
{
    // The hash is the plain raw number, so the third image format gives 2.
    EXPECT_EQ(std::hash<ImageFormat>{}(ImageFormat::TIFF), 2u);
    EXPECT_EQ(std::hash<TimeLapseFormat>{}(TimeLapseFormat::M4V), 1u);
}

TEST(TypeTable, MoviesByExtensionOnly)
{
    // The open panel's ten extensions and the containers FFmpeg reads, in any case.
    const char* movies[] = {"mov", "qt",  "mp4",  "m4v", "3g",  "3g2",  "3gp2", "3gpp", "sdv",
                            "4k",  "mkv", "webm", "avi", "mpg", "mpeg", "ts",   "m2ts", "mts",
                            "wmv", "flv", "ogv",  "MOV", "Mp4", "MKV",  "3GPP", "4K",   "3gp"};
    for (const char* extension : movies) {
        SCOPED_TRACE(extension);
        const auto type = FileUTI::withFileExtension(extension);
        ASSERT_TRUE(type.has_value());
        EXPECT_TRUE(type->conformsToUTIID(kUTTypeMovie));
        // Conformance climbs the chain of parent types, so a movie is data as well.
        EXPECT_TRUE(type->conformsToUTIID(kUTTypeData));
        EXPECT_FALSE(type->conformsToUTIID(kUTTypeImage));
        EXPECT_TRUE(
            conformsToUTIID(NSURL::fileURLWithPath(std::string("/nowhere/clip.") + extension, false), kUTTypeMovie));
    }

    // Near misses: m4a and mp3 hold sound without being movies, gif counts as an image although it
    // can move, and m4 is just the start of m4v.
    const char* others[] = {"png", "jpg", "tiff", "gif",   "txt", "mp3", "m4a",
                            "wav", "pdf", "app",  "movie", "xyz", "m4"};
    for (const char* extension : others) {
        SCOPED_TRACE(extension);
        EXPECT_FALSE(
            conformsToUTIID(NSURL::fileURLWithPath(std::string("/nowhere/file.") + extension, false), kUTTypeMovie));
    }

    // No extension, a hidden file's name, a folder path: no type at all.
    EXPECT_FALSE(UTI(NSURL::fileURLWithPath("/nowhere/README", false)).has_value());
    // The leading dot makes .mov the whole name and not an extension.
    EXPECT_FALSE(conformsToUTIID(NSURL::fileURLWithPath("/nowhere/.mov", false), kUTTypeMovie));
    // The address ends in .mov but is not a file URL, so the extension does not count.
    EXPECT_FALSE(conformsToUTIID(NSURL::URLWithString("https://example.org/clip.mov"), kUTTypeMovie));
}

TEST(TypeTable, ConformanceAndIdentity)
{
    const auto png = FileUTI::withFileExtension("PNG");
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->identifier(), kUTTypePNG);
    EXPECT_TRUE(png->conformsToUTIID(kUTTypeImage));
    EXPECT_TRUE(png->conformsToUTIID("PUBLIC.IMAGE")); // identifiers ignore case
    EXPECT_TRUE(png->conformsToUTI(*png));
    // The same type reached by extension and straight from its identifier; equality ignores case
    // as well.
    EXPECT_EQ(*png, FileUTI(kUTTypePNG));
    EXPECT_EQ(*png, FileUTI("Public.PNG"));
    EXPECT_FALSE(FileUTI(kUTTypeImage).conformsToUTIID(kUTTypePNG)); // not the other way round
    EXPECT_EQ(png->localizedDescription(), "PNG image");
    EXPECT_FALSE(png->bundleURL().has_value());
    const auto declaration = png->declaration();
    ASSERT_TRUE(declaration.has_value());
    EXPECT_EQ(declaration->filenameExtensions.front(), "png");

    // A QuickTime movie is a movie, so audiovisual data and an item; never an image.
    const struct {
        const char* identifier;
        bool conforms;
    } movAnswers[] = {
        {kUTTypeMovie, true}, {kUTTypeImage, false},         {kUTTypeData, true},
        {kUTTypeItem, true},  {kUTTypeQuickTimeMovie, true},
    };
    for (const auto& answer : movAnswers) {
        const char* identifier = answer.identifier;
        SCOPED_TRACE(identifier);
        const auto type = FileUTI::withFileExtension("mov");
        ASSERT_TRUE(type.has_value());
        EXPECT_EQ(type->conformsToUTIID(identifier), answer.conforms);
        // Asking by identifier and asking with a type built from that identifier must agree, for
        // the negative answer too.
        EXPECT_EQ(type->conformsToUTIID(identifier), type->conformsToUTI(FileUTI(identifier)));
    }

    const auto jpeg = FileUTI::withFileExtension("jpeg");
    const auto jpg = FileUTI::withFileExtension("jpg");
    EXPECT_EQ(jpeg, jpg);
    // Several extensions lead to one type, but one of them is preferred: jpeg here, although
    // ImageFormat::JPG writes .jpg.
    EXPECT_EQ(UTTypeCopyPreferredTagWithClass(kUTTypeJPEG, kUTTagClassFilenameExtension), "jpeg");
}

TEST(TypeTable, UnknownExtensionsGetADynamicDataType)
{
    // An extension the table does not list still gets a type. It counts as data and as an item but
    // not as content, and has neither description nor declaration. Case is ignored here too, so
    // Xyz and xyz are equal.
    const auto type = FileUTI::withFileExtension("Xyz");
    ASSERT_TRUE(type.has_value());
    EXPECT_TRUE(UTTypeIsDynamic(type->identifier()));
    EXPECT_TRUE(type->conformsToUTIID(kUTTypeData));
    EXPECT_TRUE(type->conformsToUTIID(kUTTypeItem));
    EXPECT_FALSE(type->conformsToUTIID(kUTTypeContent));
    EXPECT_EQ(*type, *FileUTI::withFileExtension("xyz"));
    EXPECT_FALSE(type->localizedDescription().has_value());
    EXPECT_FALSE(type->declaration().has_value());
    // An empty extension is not an unknown one: it gives no type at all.
    EXPECT_FALSE(FileUTI::withFileExtension("").has_value());

    // A constraint no table type meets for the tag: none rather than a type that lies.
    EXPECT_EQ(UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension, "png", kUTTypeMovie), std::nullopt);
    EXPECT_EQ(UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension, "png", kUTTypeImage), kUTTypePNG);
    EXPECT_EQ(UTTypeCreatePreferredIdentifierForTag("no.such.class", "png"), std::nullopt);
}

TEST(TypeTable, FourCharacterCodes)
{
    constexpr uint32_t moov = 0x4D6F6F56; // 'MooV'
    // The four bytes are the text, highest byte first: 4D 6F 6F 56 reads MooV. osType() goes back
    // from the identifier and gives 0 when that is not a four-character code.
    const FileUTI code = FileUTI::withType(moov);
    EXPECT_EQ(code.identifier(), "MooV");
    EXPECT_EQ(code.osType(), moov);
    EXPECT_EQ(FileUTI(kUTTypeMovie).osType(), 0u);
    // The tag lookup finds the table's QuickTime type for this code, whereas withType() above
    // keeps the code itself as the identifier.
    EXPECT_EQ(UTTypeCreatePreferredIdentifierForTag(kUTTagClassOSType, "MooV"), kUTTypeQuickTimeMovie);
    EXPECT_EQ(UTTypeCopyPreferredTagWithClass(kUTTypePNG, kUTTagClassOSType), "PNGf");

    // Codes with bytes outside ASCII survive the round trip.
    const uint32_t odd = 0x00FF2041;
    // The highest byte is zero and the next is above 127, so the string has to carry all four
    // bytes and must not end at the zero.
    EXPECT_EQ(UTGetOSTypeFromString(UTCreateStringForOSType(odd)), odd);
    // A text of three or five characters is no code and gives 0.
    EXPECT_EQ(UTGetOSTypeFromString("abc"), 0u);
    EXPECT_EQ(UTGetOSTypeFromString("abcde"), 0u);
}
