/*
 * Answers questions about a file type by handing the wrapped identifier's text to the platform's
 * uniform type functions. The two factories first turn a file-name extension or a four-character
 * code into that text.
 */
#include "OrbelFoundation/Core/Sources/Text/FileUTI.h"

std::optional<FileUTI> FileUTI::withFileExtension(std::string_view fileExtension)
{
    auto identifier = UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension, fileExtension);
    if (!identifier)
        return std::nullopt;
    // The test above guarantees a string here, so it can be moved out of the optional.
    return FileUTI(std::move(*identifier));
}

FileUTI FileUTI::withType(uint32_t type)
{
    return FileUTI(UTCreateStringForOSType(type));
}

bool FileUTI::conformsToUTIID(std::string_view identifier) const
{
    return UTTypeConformsTo(m_identifier, identifier);
}

bool FileUTI::conformsToUTI(const FileUTI& other) const
{
    return conformsToUTIID(other.m_identifier);
}

uint32_t FileUTI::osType() const
{
    return UTGetOSTypeFromString(m_identifier);
}

std::optional<std::string> FileUTI::localizedDescription() const
{
    return UTTypeCopyDescription(m_identifier);
}

std::optional<UTTypeDeclaration> FileUTI::declaration() const
{
    return UTTypeCopyDeclaration(m_identifier);
}

std::optional<NSURL> FileUTI::bundleURL() const
{
    return UTTypeCopyDeclaringBundleURL(m_identifier);
}
