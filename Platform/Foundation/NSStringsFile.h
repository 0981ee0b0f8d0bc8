#pragma once

#include "Platform/Foundation/NSData.h"
#include "Platform/Foundation/NSError.h"

#include <map>
#include <optional>
#include <string>

// The platform's string-table format (the .strings files of a bundle's <lang>.lproj folders):
//
//     /* A comment */  // or one to the end of the line
//     "Document.ExportAsImage.PromptTitle" = "Export the grabs as images";
//     "Quoted \"text\" with\na line break and \U00e9";
//     PlainKey = PlainValue;
//
// A line "key"; alone maps the key to itself. Strings take the escapes \" \\ \n \t \r \a \b
// \f \v, three octal digits, and \uXXXX or \UXXXX (UTF-16 units, surrogate pairs joined).
// The text is UTF-8, or UTF-16 with its byte-order mark. A later entry replaces an earlier one.
class NSStringsFile {
public:
    // The table, or none (with an error naming the line) when the text breaks the format.
    static std::optional<std::map<std::string, std::string>> parse(const NSData& data, NSError* error = nullptr);
};
