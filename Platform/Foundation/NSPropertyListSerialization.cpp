#include "Platform/Foundation/NSPropertyListSerialization.h"

#include <plist/plist.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

namespace {

constexpr const char* cocoaDomain = "NSCocoaErrorDomain";
constexpr long propertyListReadCorruptError = 3840;
constexpr long propertyListWriteInvalidError = 3852;

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistNode = std::unique_ptr<void, PlistDeleter>;

struct MallocDeleter {
    void operator()(void* memory) const { std::free(memory); }
};

void setError(NSError* error, long code, const std::string& text)
{
    if (error)
        *error = NSError(cocoaDomain, code, text);
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The deepest nesting of <array> and <dict> elements in an XML text, counted before the text
// reaches libplist, whose parser recurses without a limit. Comments, CDATA sections,
// declarations and processing instructions are skipped; self-closing elements do not nest.
int xmlNestingDepth(std::string_view xml)
{
    int depth = 0;
    int deepest = 0;
    std::size_t i = 0;
    while ((i = xml.find('<', i)) != std::string_view::npos) {
        const std::string_view rest = xml.substr(i);
        const auto skipTo = [&](std::string_view end) {
            const auto at = xml.find(end, i);
            i = at == std::string_view::npos ? xml.size() : at + end.size();
        };
        if (startsWith(rest, "<!--")) {
            skipTo("-->");
            continue;
        }
        if (startsWith(rest, "<![CDATA[")) {
            skipTo("]]>");
            continue;
        }
        if (startsWith(rest, "<?")) {
            skipTo("?>");
            continue;
        }
        if (startsWith(rest, "<!")) {
            skipTo(">");
            continue;
        }
        const bool closing = startsWith(rest, "</");
        std::size_t nameStart = i + (closing ? 2 : 1);
        std::size_t nameEnd = nameStart;
        while (nameEnd < xml.size() && (std::isalnum(static_cast<unsigned char>(xml[nameEnd])) != 0))
            ++nameEnd;
        const std::string_view name = xml.substr(nameStart, nameEnd - nameStart);
        const auto tagEnd = xml.find('>', nameEnd);
        if (tagEnd == std::string_view::npos)
            break;
        const bool selfClosing = tagEnd > 0 && xml[tagEnd - 1] == '/';
        if (name == "array" || name == "dict") {
            if (closing)
                depth = depth > 0 ? depth - 1 : 0;
            else if (!selfClosing)
                deepest = std::max(deepest, ++depth);
        }
        i = tagEnd + 1;
    }
    return deepest;
}

std::optional<NSObjectValue> fromNode(plist_t node, int depth)
{
    if (!node || depth > NSPropertyListSerialization::maximumDepth)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return NSObjectValue(value != 0);
    }
    case PLIST_UINT: {
        // The library keeps every integer in 64 bits; the XML text of a negative integer reads
        // back as its two's complement.
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return NSObjectValue(NSNumber(static_cast<NSInteger>(value)));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return NSObjectValue(value);
    }
    case PLIST_STRING: {
        char* text = nullptr;
        plist_get_string_val(node, &text);
        std::unique_ptr<char, MallocDeleter> owned(text);
        return NSObjectValue(std::string(text ? text : ""));
    }
    case PLIST_DATA: {
        char* bytes = nullptr;
        std::uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        std::unique_ptr<char, MallocDeleter> owned(bytes);
        const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
        return NSObjectValue(bytes ? NSData(begin, begin + length) : NSData());
    }
    case PLIST_DATE: {
        std::int32_t seconds = 0;
        std::int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        return NSObjectValue(NSDate::dateWithTimeIntervalSinceReferenceDate(seconds + microseconds / 1e6));
    }
    case PLIST_ARRAY: {
        NSArray array;
        const std::uint32_t count = plist_array_get_size(node);
        array.reserve(count);
        for (std::uint32_t index = 0; index < count; ++index) {
            auto element = fromNode(plist_array_get_item(node, index), depth + 1);
            if (!element)
                return std::nullopt;
            array.push_back(std::move(*element));
        }
        return NSObjectValue(std::move(array));
    }
    case PLIST_DICT: {
        NSDictionary dictionary;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        std::unique_ptr<void, MallocDeleter> ownedIterator(iterator);
        while (iterator) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iterator, &key, &value);
            std::unique_ptr<char, MallocDeleter> ownedKey(key);
            if (!value)
                break;
            auto element = fromNode(value, depth + 1);
            if (!element || !key)
                return std::nullopt;
            dictionary.insert_or_assign(std::string(key), std::move(*element));
        }
        return NSObjectValue(std::move(dictionary));
    }
    default:
        return std::nullopt; // keys out of place, archive identifiers
    }
}

plist_t toNode(const NSObjectValue& value, int depth)
{
    if (depth > NSPropertyListSerialization::maximumDepth)
        return nullptr;
    switch (value.type()) {
    case NSObjectValue::Type::Number: {
        const NSNumber& number = *value.number();
        if (number.isBoolean())
            return plist_new_bool(number.boolValue() ? 1 : 0);
        if (number.isInteger())
            return plist_new_uint(static_cast<std::uint64_t>(number.integerValue()));
        return plist_new_real(number.doubleValue());
    }
    case NSObjectValue::Type::String:
        return plist_new_string(value.string()->c_str());
    case NSObjectValue::Type::Data: {
        const NSData& data = *value.data();
        return plist_new_data(reinterpret_cast<const char*>(data.data()), data.size());
    }
    case NSObjectValue::Type::Date: {
        // Whole seconds, within the 32-bit range of the library's dates.
        const double seconds = std::floor(value.date()->timeIntervalSinceReferenceDate());
        const double limited = std::isnan(seconds)
            ? 0.0
            : std::clamp(seconds, double(std::numeric_limits<std::int32_t>::min()),
                         double(std::numeric_limits<std::int32_t>::max()));
        return plist_new_date(static_cast<std::int32_t>(limited), 0);
    }
    case NSObjectValue::Type::Array: {
        PlistNode array(plist_new_array());
        for (const auto& element : *value.array()) {
            plist_t node = toNode(element, depth + 1);
            if (!node)
                return nullptr;
            plist_array_append_item(array.get(), node);
        }
        return array.release();
    }
    case NSObjectValue::Type::Dictionary: {
        PlistNode dictionary(plist_new_dict());
        for (const auto& [key, element] : *value.dictionary()) {
            plist_t node = toNode(element, depth + 1);
            if (!node)
                return nullptr;
            plist_dict_set_item(dictionary.get(), key.c_str(), node);
        }
        return dictionary.release();
    }
    default:
        return nullptr;
    }
}

} // namespace

std::optional<NSObjectValue> NSPropertyListSerialization::propertyListWithData(const NSData& data, NSError* error)
{
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    if (text.empty() || startsWith(text, "bplist")) {
        setError(error, propertyListReadCorruptError, "The data is not an XML property list.");
        return std::nullopt;
    }
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        setError(error, propertyListReadCorruptError, "The property list is too large.");
        return std::nullopt;
    }
    if (xmlNestingDepth(text) > maximumDepth) {
        setError(error, propertyListReadCorruptError, "The property list is nested too deeply.");
        return std::nullopt;
    }
    plist_t root = nullptr;
    plist_from_xml(text.data(), static_cast<std::uint32_t>(text.size()), &root);
    PlistNode owned(root);
    auto value = fromNode(root, 0);
    if (!value)
        setError(error, propertyListReadCorruptError, "The data could not be read as a property list.");
    return value;
}

std::optional<NSData> NSPropertyListSerialization::dataWithPropertyList(const NSObjectValue& value, NSError* error)
{
    PlistNode root(value.isPropertyList() ? toNode(value, 0) : nullptr);
    if (!root) {
        setError(error, propertyListWriteInvalidError, "The value holds something a property list cannot.");
        return std::nullopt;
    }
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    std::unique_ptr<char, MallocDeleter> owned(xml);
    if (!xml) {
        setError(error, propertyListWriteInvalidError, "The property list could not be written.");
        return std::nullopt;
    }
    const auto* begin = reinterpret_cast<const std::uint8_t*>(xml);
    return NSData(begin, begin + length);
}

std::optional<NSDictionary> NSDictionaryWithContentsOfURL(const NSURL& url)
{
    const auto data = NSDataWithContentsOfURL(url);
    if (!data)
        return std::nullopt;
    const auto value = NSPropertyListSerialization::propertyListWithData(*data);
    if (!value || !value->dictionary())
        return std::nullopt;
    return *value->dictionary();
}
