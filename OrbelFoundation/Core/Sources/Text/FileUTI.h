#pragma once

#include "Platform/Foundation/NSURL.h"
#include "Platform/Foundation/UTType.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One uniform type identifier ("public.movie", "com.apple.quicktime-movie"...), with the type
// table's conformance and description queries.
class FileUTI {
public:
    // Wraps the identifier unchanged.
    explicit FileUTI(std::string identifier) : m_identifier(std::move(identifier)) {}

    // The preferred type of a file-name extension (without its dot, any case); none for an empty
    // extension. An extension the table does not know gets a dynamic type.
    static std::optional<FileUTI> withFileExtension(std::string_view fileExtension);
    // Wraps the text of a four-character file type code ('MooV' gives "MooV"), as the platform
    // encodes such a code; the text is not looked up in the table.
    static FileUTI withType(uint32_t type);

    const std::string& identifier() const { return m_identifier; }

    // Whether this type is the given one or conforms to it.
    bool conformsToUTIID(std::string_view identifier) const;
    bool conformsToUTI(const FileUTI& other) const;
    // The four-character code that the identifier's text encodes, or 0.
    uint32_t osType() const;
    std::optional<std::string> localizedDescription() const;
    std::optional<UTTypeDeclaration> declaration() const;
    std::optional<NSURL> bundleURL() const;

    // Identifiers compare without regard to case.
    friend bool operator==(const FileUTI& a, const FileUTI& b) { return UTTypeEqual(a.m_identifier, b.m_identifier); }

private:
    std::string m_identifier;
};
