#pragma once

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/Foundation/NSUserDefaults.h"

#include <concepts>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

// What Defaults[key] yields (the platform extension's NSUserDefaults.Proxy): one key of one
// store, read through typed getters and written through assignment.
//
//     Defaults["TasksManagerConcurrentTasksCount"].intValue()   // optional: none when absent or not a number
//     Defaults["RaterWakeUpDateKey"] = NSDate::date();
//     Defaults["RaterVersionWasRated"] = std::nullopt;          // removes the key
//     ++Defaults["LaunchesCount"];
//     Defaults["BatchAlertUserType"].assignIfAbsent([] { return 1; });
//
// A proxy caches nothing: each getter asks the store anew. Each getter answers none when the
// key holds nothing or a value of another kind; `date` and `number` are built on `object`, and
// the four number getters on `number`, through the overridable members.
class NSUserDefaultsProxy {
public:
    NSUserDefaultsProxy(std::shared_ptr<NSUserDefaults> defaults, std::string key);
    NSUserDefaultsProxy(const NSUserDefaultsProxy&) = default;
    // Assigning one proxy to another would be ambiguous (the proxy or the value?): read the
    // value with object() instead.
    NSUserDefaultsProxy& operator=(const NSUserDefaultsProxy&) = delete;
    virtual ~NSUserDefaultsProxy() = default;

    const std::shared_ptr<NSUserDefaults>& defaults() const { return m_defaults; }
    const std::string& key() const { return m_key; }

    // --- The typed getters
    virtual std::optional<NSObjectValue> object() const;
    // A string unchanged, a number as its text.
    virtual std::optional<std::string> string() const;
    virtual std::optional<NSArray> array() const;
    virtual std::optional<NSDictionary> dictionary() const;
    virtual std::optional<NSData> data() const;
    virtual std::optional<NSDate> date() const;
    // Booleans, integers and reals alike.
    virtual std::optional<NSNumber> number() const;
    // The number's integer value: a real is cut toward zero (saturated beyond the 64-bit range,
    // 0 for NaN), a boolean gives 0 or 1. The platform's `int`.
    virtual std::optional<NSInteger> intValue() const;
    // The platform's `double`.
    virtual std::optional<double> doubleValue() const;
    // The platform's `cgfloat`.
    virtual std::optional<CGFloat> cgfloatValue() const;
    // Non-zero is true. The platform's `bool`.
    virtual std::optional<bool> boolValue() const;

    // --- The value form of the subscript: stores by the value's kind (an integer as an
    // integer, unsigned ones above the signed range saturated; a real as a real; a boolean as a
    // boolean; a string, date, data, array, dictionary or number as itself); none removes the
    // key. A value holding something settings cannot keep (null, objects) changes nothing.
    NSUserDefaultsProxy& operator=(std::nullopt_t);
    NSUserDefaultsProxy& operator=(std::nullptr_t);
    NSUserDefaultsProxy& operator=(bool value);
    template <std::integral T>
    requires(!std::same_as<T, bool>) NSUserDefaultsProxy& operator=(T value)
    {
        if constexpr (std::is_unsigned_v<T>)
            m_defaults->setInteger(value > T(std::numeric_limits<NSInteger>::max())
                                       ? std::numeric_limits<NSInteger>::max()
                                       : static_cast<NSInteger>(value),
                                   m_key);
        else
            m_defaults->setInteger(static_cast<NSInteger>(value), m_key);
        return *this;
    }
    template <std::floating_point T>
    NSUserDefaultsProxy& operator=(T value)
    {
        m_defaults->setDouble(static_cast<double>(value), m_key);
        return *this;
    }
    NSUserDefaultsProxy& operator=(const char* value);
    NSUserDefaultsProxy& operator=(std::string_view value);
    NSUserDefaultsProxy& operator=(const std::string& value);
    NSUserDefaultsProxy& operator=(const NSNumber& value);
    NSUserDefaultsProxy& operator=(const NSObjectValue& value);
    template <class T>
    NSUserDefaultsProxy& operator=(const std::optional<T>& value)
    {
        if (value)
            return *this = *value;
        return *this = std::nullopt;
    }
    // Dates, data, arrays and dictionaries.
    template <class T>
    requires(
        std::same_as<T, NSDate> || std::same_as<T, NSData> || std::same_as<T, NSArray> || std::same_as<T, NSDictionary>)
        NSUserDefaultsProxy&
        operator=(const T& value)
    {
        return *this = NSObjectValue(value);
    }

    // --- The operators. The sums saturate at the ends of the signed 64-bit range.
    // (intValue, or 0) + 1, stored as an integer.
    void operator++();
    // (intValue, or 0) + n, stored as an integer.
    template <std::integral T>
    requires(!std::same_as<T, bool>) void operator+=(T n) { addInteger(n); }
    // (doubleValue, or 0) + x, stored as a real.
    void operator+=(double x);
    void operator+=(float x) { *this += static_cast<double>(x); }

    // The platform extension's `?=`: when the key holds nothing (whatever a typed getter would
    // say), stores the value; `make` is called only then when it is a function.
    template <class F>
    void assignIfAbsent(F&& make)
    {
        if (object())
            return;
        if constexpr (std::is_invocable_v<F>)
            *this = std::forward<F>(make)();
        else
            *this = std::forward<F>(make);
    }

private:
    template <class T>
    void addInteger(T n)
    {
        if constexpr (std::is_unsigned_v<T>)
            addSaturating(n > T(std::numeric_limits<NSInteger>::max()) ? std::numeric_limits<NSInteger>::max()
                                                                       : static_cast<NSInteger>(n));
        else
            addSaturating(static_cast<NSInteger>(n));
    }
    void addSaturating(NSInteger n);

    std::shared_ptr<NSUserDefaults> m_defaults;
    std::string m_key;
};
