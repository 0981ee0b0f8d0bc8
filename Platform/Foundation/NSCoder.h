#pragma once

#include "Platform/Foundation/NSData.h"
#include "Platform/Foundation/NSObject.h"
#include "Platform/Foundation/NSObjectValue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

class NSCoder;

// What a class adopts to be written into keyed archives. To be read back as well, the class
// is registered with NSKeyedArchiver::registerClass and offers a factory
//     static std::shared_ptr<T> initWithCoder(NSCoder& coder);
// that answers nullptr when the archive does not make a valid object.
class NSCoding {
public:
    virtual ~NSCoding() = default;
    virtual void encodeWithCoder(NSCoder& coder) const = 0;
};

// The keyed coder handed to encodeWithCoder and initWithCoder: values by key, within the
// object being written or read. An archiver only writes and an unarchiver only reads; the
// other half does nothing (reads answer nothing or 0).
class NSCoder {
public:
    virtual ~NSCoder() = default;

    bool allowsKeyedCoding() const { return true; }

    // --- Writing
    // Property-list values, arrays and dictionaries of archivable values, and objects of
    // registered classes (a boxed value of a registered value type included).
    virtual void encodeObject(const NSObjectValue& object, const std::string& key);
    virtual void encodeBool(bool value, const std::string& key);
    virtual void encodeInteger(NSInteger value, const std::string& key);
    void encodeInt32(std::int32_t value, const std::string& key) { encodeInteger(value, key); }
    void encodeInt64(std::int64_t value, const std::string& key) { encodeInteger(value, key); }
    virtual void encodeDouble(double value, const std::string& key);
    void encodeFloat(float value, const std::string& key) { encodeDouble(value, key); }

    // --- Reading. Every read checks the kind it finds: a key that is absent or holds another
    // kind answers none, or 0 and false for the scalar reads (numbers convert between kinds;
    // a real read as an integer is cut toward zero and saturated).
    virtual bool containsValueForKey(const std::string& key) const;
    // None for an absent key, a null, or an object whose class is not registered or whose
    // initWithCoder refused the archive.
    virtual std::optional<NSObjectValue> decodeObjectForKey(const std::string& key);
    template <class T>
    std::shared_ptr<T> decodeObjectOfClass(const std::string& key)
    {
        const auto value = decodeObjectForKey(key);
        return value ? value->objectOfClass<T>() : nullptr;
    }
    virtual bool decodeBoolForKey(const std::string& key);
    virtual NSInteger decodeIntegerForKey(const std::string& key);
    std::int32_t decodeInt32ForKey(const std::string& key);
    std::int64_t decodeInt64ForKey(const std::string& key) { return decodeIntegerForKey(key); }
    virtual double decodeDoubleForKey(const std::string& key);
    float decodeFloatForKey(const std::string& key);
};

namespace NSKeyedArchiveDetail {
struct Node;
struct Registry;
} // namespace NSKeyedArchiveDetail

// Writes keyed archives. The format is ours (tagged binary, versioned): it keeps every kind
// the coder writes, and objects under the name their class was registered with.
class NSKeyedArchiver final : public NSCoder {
public:
    // The archive of a value; none when it holds an object whose class is not registered, or
    // what NSKeyedUnarchiver would refuse: a string or key that is not UTF-8 text, or nesting
    // (of collections, objects and their fields) deeper than it reads.
    static std::optional<NSData> archivedDataWithRootObject(const NSObjectValue& root);
    // The archive of the keyed values `encode` writes, with no object class around them: the
    // form of state that an owner writes and reads itself (restorable window state). None when
    // a value written cannot be archived.
    static std::optional<NSData> archivedDataWithFields(const std::function<void(NSCoder&)>& encode);

    // Makes class T (an NSObject that adopts NSCoding, with the static factory initWithCoder)
    // archivable under `name`. Call once per class, for example from a static initializer of
    // the class's own source file. Answers true.
    template <class T>
    static bool registerClass(const std::string& name)
    {
        static_assert(std::is_base_of_v<NSObject, T> && std::is_base_of_v<NSCoding, T>,
                      "an archivable class is an NSObject that adopts NSCoding");
        return registerFactory(
            name, typeid(T),
            [](const NSObject& object, NSCoder& coder) {
                dynamic_cast<const NSCoding&>(object).encodeWithCoder(coder);
            },
            [](NSCoder& coder) -> std::shared_ptr<NSObject> { return T::initWithCoder(coder); });
    }

    // Makes boxed values of type T (NSObjectValue::box) archivable under `name`, written by
    // `encode` and read by `decode` (none when the archive is not a valid T).
    template <class T>
    static bool registerValueType(const std::string& name, std::function<void(const T&, NSCoder&)> encode,
                                  std::function<std::optional<T>(NSCoder&)> decode)
    {
        return registerFactory(
            name, typeid(NSBoxedValue<T>),
            [encode](const NSObject& object, NSCoder& coder) {
                encode(static_cast<const NSBoxedValue<T>&>(object).value(), coder);
            },
            [decode](NSCoder& coder) -> std::shared_ptr<NSObject> {
                auto value = decode(coder);
                return value ? std::make_shared<NSBoxedValue<T>>(std::move(*value)) : nullptr;
            });
    }

    void encodeObject(const NSObjectValue& object, const std::string& key) override;
    void encodeBool(bool value, const std::string& key) override;
    void encodeInteger(NSInteger value, const std::string& key) override;
    void encodeDouble(double value, const std::string& key) override;

    ~NSKeyedArchiver() override;

    using Encoder = std::function<void(const NSObject&, NSCoder&)>;
    using Decoder = std::function<std::shared_ptr<NSObject>(NSCoder&)>;

private:
    friend class NSKeyedUnarchiver;

    static bool registerFactory(const std::string& name, const std::type_info& type, Encoder encode, Decoder decode);

    NSKeyedArchiver();
    // A node at `depth`; none (and the archive failed) beyond what NSKeyedUnarchiver reads.
    std::shared_ptr<NSKeyedArchiveDetail::Node> newNode(int depth);
    // Whether a string or key is text, as NSKeyedUnarchiver takes it (the archive fails if not).
    bool acceptsText(std::string_view text);
    std::shared_ptr<NSKeyedArchiveDetail::Node> nodeFor(const NSObjectValue& value, int depth);
    void put(const std::string& key, std::shared_ptr<NSKeyedArchiveDetail::Node> node);

    std::shared_ptr<NSKeyedArchiveDetail::Node> m_current; // the object whose fields are being written
    int m_depth = 0;
    bool m_failed = false;
};

// Reads keyed archives written by NSKeyedArchiver. Archives come from outside (restored
// windows, the pasteboard): the whole archive is checked before anything is made, and
// malformed, truncated or foreign data answers none; nothing it holds can crash the reader.
class NSKeyedUnarchiver final : public NSCoder {
public:
    static constexpr int maximumDepth = 64;
    // Most values one archive may hold, so that a small hostile archive cannot claim a large
    // part of the memory.
    static constexpr std::size_t maximumValueCount = 1 << 20;

    static std::optional<NSObjectValue> unarchiveObjectWithData(const NSData& data);
    // Reads an archive of archivedDataWithFields: hands `decode` a coder on its values and
    // answers true, or answers false without calling it when the data is not such an archive.
    static bool unarchiveFieldsWithData(const NSData& data, const std::function<void(NSCoder&)>& decode);
    // The root object when it is of class T.
    template <class T>
    static std::shared_ptr<T> unarchivedObjectOfClass(const NSData& data)
    {
        const auto value = unarchiveObjectWithData(data);
        return value ? value->objectOfClass<T>() : nullptr;
    }

    bool containsValueForKey(const std::string& key) const override;
    std::optional<NSObjectValue> decodeObjectForKey(const std::string& key) override;
    bool decodeBoolForKey(const std::string& key) override;
    NSInteger decodeIntegerForKey(const std::string& key) override;
    double decodeDoubleForKey(const std::string& key) override;

    ~NSKeyedUnarchiver() override;

private:
    explicit NSKeyedUnarchiver(std::shared_ptr<const NSKeyedArchiveDetail::Node> object);
    static std::optional<NSObjectValue> valueOf(const NSKeyedArchiveDetail::Node& node);
    const NSKeyedArchiveDetail::Node* field(const std::string& key) const;

    std::shared_ptr<const NSKeyedArchiveDetail::Node> m_object;
};
