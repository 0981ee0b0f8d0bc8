/*
 * Makes shared, immutable attributed strings and measures their length by converting the UTF-8
 * text to UTF-16 at each call.
 */
#include "Platform/CoreText/CFAttributedString.h"

#include <QString>

CFAttributedStringRef CFAttributedStringCreate(const std::string& string, const CTAttributeDictionary& attributes)
{
    return std::make_shared<const CFAttributedString>(string, attributes);
}

long CFAttributedStringGetLength(const CFAttributedStringRef& string)
{
    return string ? long(QString::fromStdString(string->string()).size()) : 0;
}
