/*
 * Turns values and registered objects into a compact byte archive and back, with a tree of nodes
 * as the stage between. Writing builds the whole tree first, calling the encoders of registered
 * classes for objects, and then serialises it; a failure on the way sets a flag that makes the
 * archive come out as none. Reading parses and checks the bytes into a tree before a decoder runs,
 * and then makes values from the nodes. The registry, shared by the process and guarded by a
 * mutex, links a C++ type to its archive name in one direction and the name to a decoder in the
 * other.
 */
#include "Platform/Foundation/NSCoder.h"

#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <variant>

// ---------------------------------------------------------------- the archive's tree

namespace NSKeyedArchiveDetail {

// Declared ahead because the tree is recursive: Fields and arrays hold pointers to Node, and Node
// holds them by value.
struct Node;
using NodePointer = std::shared_ptr<Node>;
using Fields = std::map<std::string, NodePointer, std::less<>>;

struct ObjectNode {
    std::string className;
    Fields fields;
};

// NSNull stands first, so a freshly made Node is null until a value is assigned. Both nodeFor and
// the reader's null case rely on that.
struct Node {
    std::variant<NSNull, bool, NSInteger, double, std::string, NSData, NSDate, std::vector<NodePointer>, Fields,
                 ObjectNode>
        value;
};

// Both maps point to the same immutable entry: byType serves writing, byName serves reading.
struct Registry {
    struct Entry {
        std::string name;
        NSKeyedArchiver::Encoder encode;
        NSKeyedArchiver::Decoder decode;
    };
    std::mutex mutex;
    std::unordered_map<std::type_index, std::shared_ptr<const Entry>> byType;
    std::map<std::string, std::shared_ptr<const Entry>, std::less<>> byName;

    static Registry& shared()
    {
        static auto* registry = new Registry; // never destroyed: classes register from any library
        return *registry;
    }
    // The shared pointer keeps the entry alive after the lock is released, even if registerFactory
    // replaces it meanwhile. The encoder or decoder then runs without the lock, so nested objects
    // can look up their own entries without blocking on this mutex.
    std::shared_ptr<const Entry> entryForType(const std::type_info& type)
    {
        std::lock_guard lock(mutex);
        const auto it = byType.find(type);
        return it == byType.end() ? nullptr : it->second;
    }
    std::shared_ptr<const Entry> entryForName(std::string_view name)
    {
        std::lock_guard lock(mutex);
        const auto it = byName.find(name);
        return it == byName.end() ? nullptr : it->second;
    }
};

} // namespace NSKeyedArchiveDetail

using namespace NSKeyedArchiveDetail;

namespace {

// ---------------------------------------------------------------- the bytes
//
// "OBKA", version 1, then one node. A node is a tag byte and its payload; lengths and counts
// are unsigned LEB128, fixed-size numbers little-endian.

constexpr std::uint8_t magic[] = {'O', 'B', 'K', 'A'};
// The reader accepts exactly this number, so raising it makes archives written before unreadable
// unless archive() learns to take both.
constexpr std::uint8_t formatVersion = 1;

// These numbers are stored in the archives. Renumbering a tag would change the meaning of bytes
// already written; a new kind needs a new number and a case in both Writer and Reader.
enum Tag : std::uint8_t {
    TagNull = 0,
    TagFalse = 1,
    TagTrue = 2,
    TagInteger = 3,
    TagReal = 4,
    TagString = 5,
    TagData = 6,
    TagDate = 7,
    TagArray = 8,
    TagDictionary = 9,
    TagObject = 10,
};

class Writer {
public:
    NSData bytes;

    void byte(std::uint8_t b) { bytes.push_back(b); }
    // Seven bits per byte, lowest first, with the top bit set while more follow. 300 is written as
    // AC 02: the low bits 2C with the top bit set, then 300 >> 7 = 2. Zero takes one byte.
    void varint(std::uint64_t v)
    {
        while (v >= 0x80) {
            byte(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        byte(static_cast<std::uint8_t>(v));
    }
    // Shifting instead of copying memory gives the same byte order on any host.
    void fixed(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void text(std::string_view s)
    {
        varint(s.size());
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    // The map iterates in key order, so equal trees give equal bytes whatever order the keys were
    // encoded in.
    void fields(const Fields& fields)
    {
        varint(fields.size());
        for (const auto& [key, value] : fields) {
            text(key);
            node(*value);
        }
    }
    // Recurses once per level of nesting and follows child pointers without a check. It depends on
    // the archiver having bounded the depth and stored no null children.
    void node(const Node& written)
    {
        std::visit(
            [this](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, NSNull>) {
                    byte(TagNull);
                } else if constexpr (std::is_same_v<T, bool>) {
                    // The tag itself carries the value, so a boolean has no payload.
                    byte(v ? TagTrue : TagFalse);
                } else if constexpr (std::is_same_v<T, NSInteger>) {
                    byte(TagInteger);
                    fixed(static_cast<std::uint64_t>(v));
                } else if constexpr (std::is_same_v<T, double>) {
                    byte(TagReal);
                    // The bit pattern is stored rather than a converted number, so infinities, NaN
                    // and negative zero survive the round trip.
                    fixed(std::bit_cast<std::uint64_t>(v));
                } else if constexpr (std::is_same_v<T, std::string>) {
                    byte(TagString);
                    text(v);
                } else if constexpr (std::is_same_v<T, NSData>) {
                    byte(TagData);
                    varint(v.size());
                    bytes.insert(bytes.end(), v.begin(), v.end());
                } else if constexpr (std::is_same_v<T, NSDate>) {
                    byte(TagDate);
                    fixed(std::bit_cast<std::uint64_t>(v.timeIntervalSinceReferenceDate()));
                } else if constexpr (std::is_same_v<T, std::vector<NodePointer>>) {
                    byte(TagArray);
                    varint(v.size());
                    for (const auto& element : v)
                        node(*element);
                } else if constexpr (std::is_same_v<T, Fields>) {
                    byte(TagDictionary);
                    fields(v);
                } else {
                    // This last branch is meant for ObjectNode alone. A new alternative in the
                    // variant needs its own branch above, or it lands here and fails to compile
                    // for lack of className.
                    byte(TagObject);
                    text(v.className);
                    fields(v.fields);
                }
            },
            written.value);
    }
};

// Decodes each sequence by hand to refuse overlong forms, surrogates and values past U+10FFFF. E2
// 82 AC builds 0x2, 0x82, then 0x20AC, which is at least 0x800 and passes; C0 80 builds 0 in two
// bytes, below 0x80, and fails.
bool isValidUTF8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
            codePoint = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            codePoint = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            codePoint = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (i + length > s.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (d & 0x3F);
        }
        // Indexed by sequence length: the least code point that needs that many bytes. Lengths
        // here are 2 to 4, so the first two entries are just padding.
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < smallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Reads the bytes back into a tree, checking everything: no read past the end, no count or
// length larger than the bytes left could hold, valid UTF-8 texts, unique keys, a bounded
// depth, and nothing after the root.
class Reader {
public:
    explicit Reader(const NSData& data) : m_data(data) {}

    // Returns null for any fault, with no partial tree. The header must match byte for byte, and
    // the root node must end exactly where the data ends.
    NodePointer archive()
    {
        for (std::uint8_t expected : magic) {
            std::uint8_t b = 0;
            if (!byte(b) || b != expected)
                return nullptr;
        }
        std::uint8_t version = 0;
        if (!byte(version) || version != formatVersion)
            return nullptr;
        NodePointer root = node(0);
        return root && m_at == m_data.size() ? root : nullptr;
    }

private:
    bool byte(std::uint8_t& b)
    {
        if (m_at >= m_data.size())
            return false;
        b = m_data[m_at++];
        return true;
    }
    std::size_t left() const { return m_data.size() - m_at; }
    // Reads what Writer::varint wrote, adding seven bits per byte: AC 02 gives 0x2C + (2 << 7) =
    // 300.
    bool varint(std::uint64_t& v)
    {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            std::uint8_t b = 0;
            if (!byte(b))
                return false;
            // The tenth byte has room for bit 63 alone, so it may be 0 or 1. This also refuses a
            // continuation bit there.
            if (shift == 63 && b > 1)
                return false; // beyond 64 bits
            v |= std::uint64_t(b & 0x7F) << shift;
            if ((b & 0x80) == 0)
                return true;
        }
        return false;
    }
    // A count of items that each take at least `smallest` bytes.
    bool count(std::uint64_t& n, std::size_t smallest) { return varint(n) && n <= left() / smallest; }
    bool fixed(std::uint64_t& v)
    {
        if (left() < 8)
            return false;
        v = 0;
        for (int i = 0; i < 8; ++i)
            v |= std::uint64_t(m_data[m_at + i]) << (8 * i);
        m_at += 8;
        return true;
    }
    bool text(std::string& s)
    {
        std::uint64_t length = 0;
        // count has compared the length with the bytes left, so the assign and the advance below
        // stay inside the data.
        if (!count(length, 1))
            return false;
        s.assign(reinterpret_cast<const char*>(m_data.data() + m_at), length);
        m_at += length;
        return isValidUTF8(s);
    }
    // Values lie one level deeper than their container, hence depth + 1. On failure out may be
    // partly filled, and the callers discard it.
    bool fields(Fields& out, int depth)
    {
        std::uint64_t n = 0;
        // With 10 bytes left, at most 5 entries are accepted. Dividing the bytes left, rather than
        // multiplying the count, cannot overflow.
        if (!count(n, 2)) // a key's length and a tag at least
            return false;
        for (std::uint64_t i = 0; i < n; ++i) {
            std::string key;
            if (!text(key))
                return false;
            NodePointer value = node(depth + 1);
            if (!value || !out.emplace(std::move(key), std::move(value)).second)
                return false; // unreadable, or a key given twice
        }
        return true;
    }
    // Reads one node and, through recursion, what it contains; null means unreadable and passes up
    // to archive(). The depth limit bounds the call stack, while the node counter runs across the
    // whole archive and bounds its total size.
    NodePointer node(int depth)
    {
        if (depth > NSKeyedUnarchiver::maximumDepth || ++m_nodeCount > NSKeyedUnarchiver::maximumValueCount)
            return nullptr;
        std::uint8_t tag = 0;
        if (!byte(tag))
            return nullptr;
        auto made = std::make_shared<Node>();
        std::uint64_t bits = 0;
        switch (tag) {
        // The new node already holds NSNull.
        case TagNull: break;
        case TagFalse:
        case TagTrue: made->value = tag == TagTrue; break;
        case TagInteger:
            if (!fixed(bits))
                return nullptr;
            // The cast back to signed restores negative numbers: eight FF bytes become -1.
            made->value = static_cast<NSInteger>(bits);
            break;
        case TagReal:
            if (!fixed(bits))
                return nullptr;
            made->value = std::bit_cast<double>(bits);
            break;
        case TagDate:
            if (!fixed(bits))
                return nullptr;
            made->value = NSDate::dateWithTimeIntervalSinceReferenceDate(std::bit_cast<double>(bits));
            break;
        case TagString: {
            std::string s;
            if (!text(s))
                return nullptr;
            made->value = std::move(s);
            break;
        }
        case TagData: {
            std::uint64_t length = 0;
            if (!count(length, 1))
                return nullptr;
            const auto begin = m_data.begin() + static_cast<std::ptrdiff_t>(m_at);
            made->value = NSData(begin, begin + static_cast<std::ptrdiff_t>(length));
            m_at += length;
            break;
        }
        case TagArray: {
            std::uint64_t n = 0;
            if (!count(n, 1))
                return nullptr;
            std::vector<NodePointer> elements;
            // count has limited n to the bytes left, so a short archive cannot make this reserve a
            // huge vector by stating a large number.
            elements.reserve(n);
            for (std::uint64_t i = 0; i < n; ++i) {
                NodePointer element = node(depth + 1);
                if (!element)
                    return nullptr;
                elements.push_back(std::move(element));
            }
            made->value = std::move(elements);
            break;
        }
        case TagDictionary: {
            Fields entries;
            if (!fields(entries, depth))
                return nullptr;
            made->value = std::move(entries);
            break;
        }
        case TagObject: {
            ObjectNode object;
            // The order of the conditions is the order of the bytes: the name is read first, then
            // the fields. An empty name is refused, matching the archiver, which writes none.
            if (!text(object.className) || object.className.empty() || !fields(object.fields, depth))
                return nullptr;
            made->value = std::move(object);
            break;
        }
        // An unknown tag ends the reading, since the length of its payload cannot be known.
        default: return nullptr;
        }
        return made;
    }

    // Held by reference, so the data must outlive the reader. The finished tree copies what it
    // needs and does not depend on it.
    const NSData& m_data;
    std::size_t m_at = 0;
    // Never reset or lowered: it counts nodes over the whole archive, not per level.
    std::size_t m_nodeCount = 0;
};

// Clamps instead of cutting off high bits: 3000000000 becomes 2147483647, where a plain cast would
// usually give a negative number.
std::int32_t saturated32(NSInteger value)
{
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

} // namespace

// ---------------------------------------------------------------- NSCoder: the half that does nothing

void NSCoder::encodeObject(const NSObjectValue&, const std::string&) {}
// Encoding on the base class drops the value, and decoding answers as if the key were absent. A
// coder for one direction therefore has to supply just that direction.
void NSCoder::encodeBool(bool, const std::string&) {}
void NSCoder::encodeInteger(NSInteger, const std::string&) {}
void NSCoder::encodeDouble(double, const std::string&) {}
bool NSCoder::containsValueForKey(const std::string&) const
{
    return false;
}
std::optional<NSObjectValue> NSCoder::decodeObjectForKey(const std::string&)
{
    return std::nullopt;
}
bool NSCoder::decodeBoolForKey(const std::string&)
{
    return false;
}
NSInteger NSCoder::decodeIntegerForKey(const std::string&)
{
    return 0;
}
double NSCoder::decodeDoubleForKey(const std::string&)
{
    return 0;
}

// Goes through decodeIntegerForKey, so it shares its answer of 0 for a missing key.
std::int32_t NSCoder::decodeInt32ForKey(const std::string& key)
{
    return saturated32(decodeIntegerForKey(key));
}

float NSCoder::decodeFloatForKey(const std::string& key)
{
    const double value = decodeDoubleForKey(key);
    // Beyond the float range the value becomes infinite rather than undefined.
    if (std::isfinite(value) && std::fabs(value) > double(std::numeric_limits<float>::max()))
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    // NaN and infinities skip the test above and keep their kind in this cast; finite values in
    // range are rounded to float precision.
    return static_cast<float>(value);
}

// ---------------------------------------------------------------- NSKeyedArchiver

bool NSKeyedArchiver::registerFactory(const std::string& name, const std::type_info& type, Encoder encode,
                                      Decoder decode)
{
    // The entry is built before the lock is taken, which keeps the locked part to the two
    // insertions.
    auto entry = std::make_shared<const Registry::Entry>(Registry::Entry{name, std::move(encode), std::move(decode)});
    Registry& registry = Registry::shared();
    std::lock_guard lock(registry.mutex);
    // A later registration replaces an earlier one. If a type is registered again under a new
    // name, new archives use the new name, while the old name stays in byName and its archives can
    // still be decoded.
    registry.byType.insert_or_assign(std::type_index(type), entry);
    registry.byName.insert_or_assign(name, entry);
    return true;
}

NSKeyedArchiver::NSKeyedArchiver() = default;
NSKeyedArchiver::~NSKeyedArchiver() = default;

namespace {
// The class name of a bare field archive: never registered, so no object can be made of it.
constexpr char fieldsClassName[] = "#fields";

// Writes the header in the order that Reader::archive checks it: magic, version, root node.
NSData archiveBytes(const Node& root)
{
    Writer writer;
    writer.bytes.assign(std::begin(magic), std::end(magic));
    writer.byte(formatVersion);
    writer.node(root);
    // A member is not moved by a plain return, so the explicit move saves copying the whole
    // archive.
    return std::move(writer.bytes);
}
} // namespace

std::optional<NSData> NSKeyedArchiver::archivedDataWithRootObject(const NSObjectValue& root)
{
    NSKeyedArchiver archiver;
    const NodePointer node = archiver.nodeFor(root, 0);
    // m_failed is the decisive sign: put drops a field that could not be made, so a failure inside
    // an encoder shows up in the flag.
    if (!node || archiver.m_failed)
        return std::nullopt;
    return archiveBytes(*node);
}

// Archives loose fields without a registered class. The root is made by hand as an object node and
// set as m_current, so that the encode calls have a place to put their fields. An empty function
// gives a valid archive with no fields.
std::optional<NSData> NSKeyedArchiver::archivedDataWithFields(const std::function<void(NSCoder&)>& encode)
{
    NSKeyedArchiver archiver;
    auto node = archiver.newNode(0);
    node->value = ObjectNode{fieldsClassName, {}};
    archiver.m_current = node;
    if (encode)
        encode(archiver);
    if (archiver.m_failed)
        return std::nullopt;
    return archiveBytes(*node);
}

std::shared_ptr<Node> NSKeyedArchiver::newNode(int depth)
{
    // The reader's limits, checked as the archive is made: an archive that could not be read
    // back is not written at all.
    if (depth > NSKeyedUnarchiver::maximumDepth) {
        // Nothing clears this flag again, so one failure anywhere spoils the whole archive.
        m_failed = true;
        return nullptr;
    }
    return std::make_shared<Node>();
}

// Answers for the archiver, not just for this text: after an earlier failure even valid text is
// refused, which cuts short work whose result would be thrown away.
bool NSKeyedArchiver::acceptsText(std::string_view text)
{
    if (!isValidUTF8(text))
        m_failed = true; // the reader takes strings and keys as text only
    return !m_failed;
}

// Copies a value into a new node, recursing into containers and objects. Nothing remembers objects
// already written, so one that is referenced twice is written twice and read back as two. A cycle
// deepens with every round until newNode refuses it and the archive fails.
std::shared_ptr<Node> NSKeyedArchiver::nodeFor(const NSObjectValue& value, int depth)
{
    auto node = newNode(depth);
    if (!node)
        return nullptr;
    switch (value.type()) {
    case NSObjectValue::Type::Null: break;
    case NSObjectValue::Type::Number: {
        const NSNumber& number = *value.number();
        // Keeps the kind of number, so that a boolean comes back as a boolean and not as 1.
        if (number.isBoolean())
            node->value = number.boolValue();
        else if (number.isInteger())
            node->value = number.integerValue();
        else
            node->value = number.doubleValue();
        break;
    }
    case NSObjectValue::Type::String:
        if (!acceptsText(*value.string()))
            return nullptr;
        node->value = *value.string();
        break;
    case NSObjectValue::Type::Data: node->value = *value.data(); break;
    case NSObjectValue::Type::Date: node->value = *value.date(); break;
    case NSObjectValue::Type::Array: {
        std::vector<NodePointer> elements;
        for (const auto& element : *value.array()) {
            auto child = nodeFor(element, depth + 1);
            if (!child)
                return nullptr;
            elements.push_back(std::move(child));
        }
        node->value = std::move(elements);
        break;
    }
    case NSObjectValue::Type::Dictionary: {
        Fields entries;
        for (const auto& [key, element] : *value.dictionary()) {
            // The key is checked first, so no child tree is built for an entry that cannot be
            // stored.
            auto child = acceptsText(key) ? nodeFor(element, depth + 1) : nullptr;
            if (!child)
                return nullptr;
            entries.emplace(key, std::move(child));
        }
        node->value = std::move(entries);
        break;
    }
    case NSObjectValue::Type::Object: {
        const NSObject& object = **value.object();
        // typeid looks at the object's dynamic type, so a subclass needs its own registration;
        // that of its base class is not used for it.
        const auto entry = Registry::shared().entryForType(typeid(object));
        if (!entry || entry->name.empty() || !acceptsText(entry->name)) {
            m_failed = true; // a class that cannot be read back is not written
            return nullptr;
        }
        node->value = ObjectNode{entry->name, {}};
        // While the encoder runs, its encode calls store into m_current, one level below m_depth.
        // Both are restored afterwards, or the outer object's later fields would land in this one:
        // if A encodes child B and then a count, the count must still go to A.
        const NodePointer outer = m_current;
        const int outerDepth = m_depth;
        m_current = node;
        m_depth = depth;
        entry->encode(object, *this);
        m_current = outer;
        m_depth = outerDepth;
        // An encoder has no return value to report a failed field, so the flag is asked instead.
        if (m_failed)
            return nullptr;
        break;
    }
    }
    return node;
}

// Stores a field in the object being encoded. A null node is ignored because newNode or nodeFor
// has already set m_failed. Encoding a key twice keeps the last value, so the archive never holds
// the duplicate keys that the reader refuses.
void NSKeyedArchiver::put(const std::string& key, std::shared_ptr<Node> node)
{
    if (!node || !m_current || !acceptsText(key))
        return;
    if (auto* object = std::get_if<ObjectNode>(&m_current->value))
        object->fields.insert_or_assign(key, std::move(node));
}

void NSKeyedArchiver::encodeObject(const NSObjectValue& object, const std::string& key)
{
    // The argument is finished before put begins, so a nested object has already given m_current
    // back and the field goes to the right owner.
    put(key, nodeFor(object, m_depth + 1));
}

void NSKeyedArchiver::encodeBool(bool value, const std::string& key)
{
    // Fields count as one level below their object. A null result means the depth limit was
    // passed, and put then stores nothing.
    auto node = newNode(m_depth + 1);
    if (node)
        node->value = value;
    put(key, std::move(node));
}

void NSKeyedArchiver::encodeInteger(NSInteger value, const std::string& key)
{
    auto node = newNode(m_depth + 1);
    if (node)
        node->value = value;
    put(key, std::move(node));
}

void NSKeyedArchiver::encodeDouble(double value, const std::string& key)
{
    auto node = newNode(m_depth + 1);
    if (node)
        node->value = value;
    put(key, std::move(node));
}

// ---------------------------------------------------------------- NSKeyedUnarchiver

NSKeyedUnarchiver::NSKeyedUnarchiver(std::shared_ptr<const Node> object) : m_object(std::move(object)) {}
NSKeyedUnarchiver::~NSKeyedUnarchiver() = default;

std::optional<NSObjectValue> NSKeyedUnarchiver::unarchiveObjectWithData(const NSData& data)
{
    // The whole archive is parsed and checked before any decoder runs. The local pointer keeps the
    // tree alive during valueOf, whose coders do not own their nodes.
    const NodePointer root = Reader(data).archive();
    if (!root)
        return std::nullopt;
    // A null root gives none, the same answer as unreadable data.
    return valueOf(*root);
}

bool NSKeyedUnarchiver::unarchiveFieldsWithData(const NSData& data, const std::function<void(NSCoder&)>& decode)
{
    const NodePointer root = Reader(data).archive();
    const auto* object = root ? std::get_if<ObjectNode>(&root->value) : nullptr;
    // Accepts just what archivedDataWithFields makes; an archive of an ordinary object or value is
    // refused without calling decode.
    if (!object || object->className != fieldsClassName)
        return false;
    NSKeyedUnarchiver coder(root);
    if (decode)
        decode(coder);
    // True says that the archive was readable, not that the fields decode looked for were present.
    return true;
}

// Makes a value from a node, recursively for containers. None stands for null, an unregistered
// class, or an object whose decoder returned nothing; the callers decide what that means.
std::optional<NSObjectValue> NSKeyedUnarchiver::valueOf(const Node& node)
{
    return std::visit(
        [&](const auto& v) -> std::optional<NSObjectValue> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, NSNull>) {
                return std::nullopt;
            } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, NSInteger> || std::is_same_v<T, double>) {
                return NSObjectValue(NSNumber(v));
            } else if constexpr (std::is_same_v<T, std::vector<NodePointer>>) {
                // An element that cannot be made stays in its place as null.
                NSArray array;
                array.reserve(v.size());
                for (const auto& element : v)
                    array.push_back(valueOf(*element).value_or(NSObjectValue()));
                return NSObjectValue(std::move(array));
            } else if constexpr (std::is_same_v<T, Fields>) {
                NSDictionary dictionary;
                // The key stays even when its value cannot be made, so the dictionary has as many
                // entries as were archived.
                for (const auto& [key, element] : v)
                    dictionary.emplace(key, valueOf(*element).value_or(NSObjectValue()));
                return NSObjectValue(std::move(dictionary));
            } else if constexpr (std::is_same_v<T, ObjectNode>) {
                const auto entry = Registry::shared().entryForName(v.className);
                if (!entry)
                    return std::nullopt; // only registered classes are ever made
                // The node outlives the coder: the caller holds the tree.
                NSKeyedUnarchiver coder(std::shared_ptr<const Node>(std::shared_ptr<const Node>(), &node));
                // The coder shows the decoder the fields of this node alone and is gone when this
                // branch ends, so a decoder must take its values during the call and not keep the
                // coder. Nested objects are made when the decoder asks for their key.
                std::shared_ptr<NSObject> object = entry->decode(coder);
                if (!object)
                    return std::nullopt;
                return NSObjectValue(std::move(object));
            } else {
                return NSObjectValue(v);
            }
        },
        node.value);
}

// Gives null both for a missing key and for a coder whose node is not an object. The pointer is
// borrowed from the tree and lasts no longer than the tree does.
const Node* NSKeyedUnarchiver::field(const std::string& key) const
{
    const auto* object = m_object ? std::get_if<ObjectNode>(&m_object->value) : nullptr;
    if (!object)
        return nullptr;
    const auto it = object->fields.find(key);
    return it == object->fields.end() ? nullptr : it->second.get();
}

// Tests for the key, not for a usable value: a field encoded as null answers true here, yet
// decodeObjectForKey gives none for it.
bool NSKeyedUnarchiver::containsValueForKey(const std::string& key) const
{
    return field(key) != nullptr;
}

// Builds the value anew on each call, so decoding an object's key twice makes two separate
// objects.
std::optional<NSObjectValue> NSKeyedUnarchiver::decodeObjectForKey(const std::string& key)
{
    const Node* node = field(key);
    return node ? valueOf(*node) : std::nullopt;
}

// Numbers count as true unless they are zero, so 2 and 0.5 both give true. A string or another
// kind gives false, like a missing key.
bool NSKeyedUnarchiver::decodeBoolForKey(const std::string& key)
{
    const Node* node = field(key);
    if (!node)
        return false;
    if (const auto* b = std::get_if<bool>(&node->value))
        return *b;
    if (const auto* i = std::get_if<NSInteger>(&node->value))
        return *i != 0;
    if (const auto* r = std::get_if<double>(&node->value))
        return *r != 0;
    return false;
}

NSInteger NSKeyedUnarchiver::decodeIntegerForKey(const std::string& key)
{
    const Node* node = field(key);
    if (!node)
        return 0;
    if (const auto* i = std::get_if<NSInteger>(&node->value))
        return *i;
    if (const auto* b = std::get_if<bool>(&node->value))
        return *b ? 1 : 0;
    // Real numbers take NSNumber's conversion, so the result agrees with integerValue elsewhere.
    if (const auto* r = std::get_if<double>(&node->value))
        return NSNumber(*r).integerValue();
    return 0;
}

double NSKeyedUnarchiver::decodeDoubleForKey(const std::string& key)
{
    const Node* node = field(key);
    if (!node)
        return 0;
    if (const auto* r = std::get_if<double>(&node->value))
        return *r;
    // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
    if (const auto* i = std::get_if<NSInteger>(&node->value))
        return static_cast<double>(*i);
    if (const auto* b = std::get_if<bool>(&node->value))
        return *b ? 1.0 : 0.0;
    return 0;
}
