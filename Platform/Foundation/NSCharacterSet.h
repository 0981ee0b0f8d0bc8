#pragma once

#include <functional>
#include <memory>
#include <string_view>

// An immutable set of Unicode code points. Copies share the same membership test.
class NSCharacterSet {
public:
    NSCharacterSet(); // the empty set

    // General category Zs and the tab U+0009.
    static NSCharacterSet whitespaceCharacterSet();
    // U+000A to U+000D, U+0085, U+2028 and U+2029.
    static NSCharacterSet newlineCharacterSet();
    // The union of the two sets above (all of the categories Z*, the tab and the line breaks).
    static NSCharacterSet whitespaceAndNewlineCharacterSet();
    static NSCharacterSet decimalDigitCharacterSet(); // Nd
    static NSCharacterSet letterCharacterSet(); // L* and M*
    static NSCharacterSet alphanumericCharacterSet(); // L*, M* and N*
    static NSCharacterSet punctuationCharacterSet(); // P*
    static NSCharacterSet symbolCharacterSet(); // S*
    static NSCharacterSet uppercaseLetterCharacterSet(); // Lu and Lt
    static NSCharacterSet lowercaseLetterCharacterSet(); // Ll
    static NSCharacterSet controlCharacterSet(); // Cc and Cf
    // The code points of a UTF-8 text.
    static NSCharacterSet characterSetWithCharactersInString(std::string_view characters);
    // The code points from first up to, not including, first + count.
    static NSCharacterSet characterSetWithRange(char32_t first, char32_t count);

    NSCharacterSet invertedSet() const;
    // The union of two sets (the platform's formUnionWithCharacterSet: on a copy).
    NSCharacterSet setByAddingCharactersInSet(const NSCharacterSet& other) const;

    bool longCharacterIsMember(char32_t codePoint) const;
    bool characterIsMember(char32_t codePoint) const { return longCharacterIsMember(codePoint); }

private:
    using Test = std::function<bool(char32_t)>;
    explicit NSCharacterSet(Test test);
    std::shared_ptr<const Test> m_test;
};
