/*
 * Compares values, tells which ones a property list can hold, and builds their text form. Each
 * operation switches on type(), which is the index of the variant's active member, so the Type
 * enum and the variant in the header must list the kinds in the same order. Collections recurse
 * through their elements, and objects of our classes answer through their own virtual methods. One
 * describe pass appends everything to a single string; description starts that pass, and the free
 * functions and value stream operator go through description.
 */
#include "Platform/Foundation/NSObjectValue.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <ostream>

NSObjectValue::NSObjectValue(NSArray array) : m_storage(std::make_shared<const NSArray>(std::move(array))) {}

NSObjectValue::NSObjectValue(NSDictionary dictionary)
    : m_storage(std::make_shared<const NSDictionary>(std::move(dictionary)))
{
}

NSObjectValue::NSObjectValue(std::shared_ptr<NSObject> object)
{
    // A null pointer leaves the default null value in place, so a value built here as Type::Object
    // has an object behind it. isEqual and describe dereference that pointer without a check.
    if (object)
        m_storage = std::move(object);
}

const NSArray* NSObjectValue::array() const
{
    // The pointer handed out leads into the shared array, so it is good only while this value or
    // another copy still holds that array.
    const auto* held = std::get_if<std::shared_ptr<const NSArray>>(&m_storage);
    return held ? held->get() : nullptr;
}

const NSDictionary* NSObjectValue::dictionary() const
{
    const auto* held = std::get_if<std::shared_ptr<const NSDictionary>>(&m_storage);
    return held ? held->get() : nullptr;
}

bool NSObjectValue::isPropertyList() const
{
    switch (type()) {
    case Type::Null:
    case Type::Object: return false;
    // An empty collection passes. A single null or object at any depth fails the whole, because
    // each element answers for its own contents.
    case Type::Array:
        for (const auto& element : *array())
            if (!element.isPropertyList())
                return false;
        return true;
    case Type::Dictionary:
        for (const auto& [key, element] : *dictionary())
            if (!element.isPropertyList())
                return false;
        return true;
    default: return true;
    }
}

bool NSObjectValue::isEqual(const NSObjectValue& other) const
{
    // Past this check both sides hold the same kind, so the accessors below can be dereferenced
    // without a test for nullptr.
    if (type() != other.type())
        return false;
    switch (type()) {
    case Type::Null: return true;
    case Type::Number: return *number() == *other.number();
    case Type::String: return *string() == *other.string();
    case Type::Data: return *data() == *other.data();
    case Type::Date: return *date() == *other.date();
    // Copies share one array, so equal pointers settle the matter without a walk. Otherwise the
    // vectors compare sizes and then elements, which comes back to isEqual for each pair.
    case Type::Array: return array() == other.array() || *array() == *other.array();
    case Type::Dictionary: return dictionary() == other.dictionary() || *dictionary() == *other.dictionary();
    // The left object decides, so the answer is symmetric only if both classes' isEqual agree.
    case Type::Object: return (*object())->isEqual(**other.object());
    }
    return false;
}

namespace {

// A string stands bare in a collection's text when it is made of these characters only.
bool isBareString(const std::string& text)
{
    // An empty string needs its quotes, or an entry would show nothing after the equals sign.
    if (text.empty())
        return false;
    for (unsigned char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || c == '.' || c == '$' || c == '/' || c == ':';
        if (!plain)
            return false;
    }
    return true;
}

std::string quoted(const std::string& text)
{
    if (isBareString(text))
        return text;
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

std::string dateText(const NSDate& date)
{
    // Rounding down keeps moments before 1970 in their own second: -0.5 becomes -1, which is
    // 23:59:59 on 1969-12-31, where a plain cast would give midnight of 1970-01-01.
    const double seconds = std::floor(date.timeIntervalSince1970());
    // Written as a negation so that NaN, which fails both comparisons, also leaves here;
    // converting it to time_t would be undefined.
    if (!(seconds > -6.0e13 && seconds < 6.0e13)) // beyond any calendar year gmtime can name
        return std::to_string(date.timeIntervalSinceReferenceDate());
    const auto time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (!gmtime_r(&time, &parts))
        return std::to_string(date.timeIntervalSinceReferenceDate());
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d +0000", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return buffer;
}

void indentTo(std::string& out, int indent)
{
    out.append(static_cast<std::size_t>(indent) * 4, ' ');
}

} // namespace

// The caller has already placed the cursor where the value starts, so only inner lines and the
// closing bracket are indented here. `indent` is the level of the line that holds the opening
// bracket, and its elements go one level deeper.
void NSObjectValue::describe(std::string& out, int indent, bool nested) const
{
    switch (type()) {
    case Type::Null: out += "<null>"; return;
    case Type::Number: out += number()->stringValue(); return;
    case Type::String: out += nested ? quoted(*string()) : *string(); return;
    case Type::Data: {
        static const char* hex = "0123456789abcdef";
        out.push_back('<');
        std::size_t count = 0;
        for (std::uint8_t byte : *data()) {
            // A space separates groups of four bytes, so the five bytes 0 to 4 give <00010203 04>.
            if (count > 0 && count % 4 == 0)
                out.push_back(' ');
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 15]);
            ++count;
        }
        out.push_back('>');
        return;
    }
    case Type::Date: out += dateText(*date()); return;
    case Type::Array: {
        out += "(\n";
        const auto& elements = *array();
        for (std::size_t i = 0; i < elements.size(); ++i) {
            indentTo(out, indent + 1);
            elements[i].describe(out, indent + 1, true);
            out += i + 1 < elements.size() ? ",\n" : "\n";
        }
        indentTo(out, indent);
        out += ")";
        return;
    }
    case Type::Dictionary:
        out += "{\n";
        // The map keeps its keys sorted, so the order of entries does not depend on how they were
        // inserted.
        for (const auto& [key, element] : *dictionary()) {
            indentTo(out, indent + 1);
            out += quoted(key);
            out += " = ";
            element.describe(out, indent + 1, true);
            out += ";\n";
        }
        indentTo(out, indent);
        out += "}";
        return;
    case Type::Object: out += (*object())->description(); return;
    }
}

std::string NSObjectValue::description() const
{
    std::string out;
    // Not nested: a string on its own comes out bare and unescaped, while the same string inside a
    // collection may be quoted.
    describe(out, 0, false);
    return out;
}

std::string NSDictionaryDescription(const NSDictionary& dictionary)
{
    return NSObjectValue(dictionary).description();
}

std::string NSArrayDescription(const NSArray& array)
{
    return NSObjectValue(array).description();
}

std::ostream& operator<<(std::ostream& stream, const NSObjectValue& value)
{
    return stream << value.description();
}

std::ostream& operator<<(std::ostream& stream, const NSNumber& number)
{
    return stream << number.stringValue();
}
