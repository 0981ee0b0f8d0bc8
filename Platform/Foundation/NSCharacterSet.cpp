/*
 * Builds sets of Unicode code points as predicates rather than tables: a factory wraps a function
 * or lambda in a shared, constant test, and a membership query calls it. The named sets ask ICU
 * for a code point's general category, apart from the few code points listed by hand. Inverted and
 * joined sets capture the tests of the sets they came from, so a query runs down that chain.
 */
#include "Platform/Foundation/NSCharacterSet.h"

#include "Platform/Foundation/UnicodeText.h"

#include <algorithm>
#include <vector>

#include <unicode/uchar.h>

namespace {

bool inCategories(char32_t c, uint32_t mask)
{
    // The bound comes before the cast to ICU's signed type; a value beyond U+10FFFF is in no
    // category.
    if (c > 0x10FFFF)
        return false;
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & mask) != 0;
}

bool isNewline(char32_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isWhitespace(char32_t c)
{
    return c == 0x09 || inCategories(c, U_GC_ZS_MASK);
}

} // namespace

// Even the empty set holds a callable test, so longCharacterIsMember can call it without a null
// check.
NSCharacterSet::NSCharacterSet() : NSCharacterSet(Test([](char32_t) { return false; })) {}

NSCharacterSet::NSCharacterSet(Test test) : m_test(std::make_shared<const Test>(std::move(test))) {}

NSCharacterSet NSCharacterSet::whitespaceCharacterSet()
{
    return NSCharacterSet(Test(&isWhitespace));
}

NSCharacterSet NSCharacterSet::newlineCharacterSet()
{
    return NSCharacterSet(Test(&isNewline));
}

NSCharacterSet NSCharacterSet::whitespaceAndNewlineCharacterSet()
{
    return NSCharacterSet(
        Test([](char32_t c) { return isWhitespace(c) || isNewline(c) || inCategories(c, U_GC_Z_MASK); }));
}

NSCharacterSet NSCharacterSet::decimalDigitCharacterSet()
{
    return NSCharacterSet(Test([](char32_t c) { return inCategories(c, U_GC_ND_MASK); }));
}

NSCharacterSet NSCharacterSet::letterCharacterSet()
{
    return NSCharacterSet(Test([](char32_t c) { return inCategories(c, U_GC_L_MASK | U_GC_M_MASK); }));
}

NSCharacterSet NSCharacterSet::alphanumericCharacterSet()
{
    return NSCharacterSet(Test([](char32_t c) { return inCategories(c, U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK); }));
}

NSCharacterSet NSCharacterSet::punctuationCharacterSet()
{
    return NSCharacterSet(Test([](char32_t c) { return inCategories(c, U_GC_P_MASK); }));
}

NSCharacterSet NSCharacterSet::symbolCharacterSet()
{
    return NSCharacterSet(Test([](char32_t c) { return inCategories(c, U_GC_S_MASK); }));
}

NSCharacterSet NSCharacterSet::uppercaseLetterCharacterSet()
{
    return NSCharacterSet(Test([](char32_t c) { return inCategories(c, U_GC_LU_MASK | U_GC_LT_MASK); }));
}

NSCharacterSet NSCharacterSet::lowercaseLetterCharacterSet()
{
    return NSCharacterSet(Test([](char32_t c) { return inCategories(c, U_GC_LL_MASK); }));
}

NSCharacterSet NSCharacterSet::controlCharacterSet()
{
    return NSCharacterSet(Test([](char32_t c) { return inCategories(c, U_GC_CC_MASK | U_GC_CF_MASK); }));
}

NSCharacterSet NSCharacterSet::characterSetWithCharactersInString(std::string_view characters)
{
    std::vector<char32_t> members;
    std::size_t offset = 0;
    // decode moves offset past what it read, which is what ends this loop.
    while (offset < characters.size())
        members.push_back(UnicodeText::decode(characters, offset));
    // binary_search in the test below needs sorted members; dropping duplicates merely shortens
    // the list.
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    return NSCharacterSet(Test(
        [members = std::move(members)](char32_t c) { return std::binary_search(members.begin(), members.end(), c); }));
}

NSCharacterSet NSCharacterSet::characterSetWithRange(char32_t first, char32_t count)
{
    // Subtracting avoids computing first + count, which could wrap. With first 0x30 and count 10,
    // 0x39 gives 9 and is in, 0x3A gives 10 and is out; a count of 0 gives an empty set.
    return NSCharacterSet(Test([first, count](char32_t c) { return c >= first && c - first < count; }));
}

NSCharacterSet NSCharacterSet::invertedSet() const
{
    // The bound keeps values that are not code points out of the inverse too.
    return NSCharacterSet(Test([test = m_test](char32_t c) { return c <= 0x10FFFF && !(*test)(c); }));
}

NSCharacterSet NSCharacterSet::setByAddingCharactersInSet(const NSCharacterSet& other) const
{
    return NSCharacterSet(Test([a = m_test, b = other.m_test](char32_t c) { return (*a)(c) || (*b)(c); }));
}

bool NSCharacterSet::longCharacterIsMember(char32_t codePoint) const
{
    return (*m_test)(codePoint);
}
