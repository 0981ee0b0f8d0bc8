#pragma once

#include "Platform/CoreText/CTStringAttributes.h"

#include <memory>
#include <string>

// A text (UTF-8) with one set of attributes over its whole length. Lengths and ranges of
// attributed strings count UTF-16 code units, as the platform's strings do.
class CFAttributedString {
public:
    CFAttributedString(std::string string, CTAttributeDictionary attributes)
        : m_string(std::move(string)), m_attributes(std::move(attributes))
    {
    }

    const std::string& string() const { return m_string; }
    const CTAttributeDictionary& attributes() const { return m_attributes; }

private:
    std::string m_string;
    CTAttributeDictionary m_attributes;
};

using CFAttributedStringRef = std::shared_ptr<const CFAttributedString>;

CFAttributedStringRef CFAttributedStringCreate(const std::string& string, const CTAttributeDictionary& attributes);
// In UTF-16 code units.
long CFAttributedStringGetLength(const CFAttributedStringRef& string);
