/*
 * Shortens attributed text until its measured width fits, cutting at the start, middle or end. The
 * public functions differ in the reducer they pass and in whether they change the caller's string
 * or a copy; the loop itself is shared in reduceToWidth.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSAttributedString+Fitting.h"

#include "OrbelFoundation/Core/Sources/Text/String+Text.h"

#include <string_view>

namespace {

using Reducer = std::string (*)(std::string_view, NSInteger);

// The mark alone is three characters; below that a cut text could not show it.
constexpr NSInteger shortestLength = 3;

void reduceToWidth(NSMutableAttributedString& string, CGFloat width, Reducer reduce)
{
    // The original is kept because the loop overwrites the string; cutting an already cut text
    // would also cut into its mark.
    const std::string text = string.string();
    NSInteger length = string.length();
    // The width is measured again before each pass, so a text that already fits is left untouched.
    // A text of length 11 is tried at 11, 10 and so on down to 3, at most nine passes, which ends
    // the loop even for a zero or negative width.
    while (width < string.size().width && length >= shortestLength) {
        replaceAllCharactersWithString(string, reduce(text, length));
        length -= 1;
    }
}

NSMutableAttributedString reducedCopy(const NSAttributedString& string, CGFloat width, Reducer reduce)
{
    NSMutableAttributedString copy(string);
    reduceToWidth(copy, width, reduce);
    return copy;
}

} // namespace

bool isEmpty(const NSAttributedString& string)
{
    return string.length() == 0;
}

void replaceAllCharactersWithString(NSMutableAttributedString& string, const std::string& text)
{
    string.replaceCharactersInRange(NSMakeRange(0, string.length()), text);
}

void reduceAtStartToWidth(NSMutableAttributedString& string, CGFloat width)
{
    reduceToWidth(string, width, reducedStringAtStartToLength);
}

void reduceAtMiddleToWidth(NSMutableAttributedString& string, CGFloat width)
{
    reduceToWidth(string, width, reducedStringAtMiddleToLength);
}

void reduceAtEndToWidth(NSMutableAttributedString& string, CGFloat width)
{
    reduceToWidth(string, width, reducedStringAtEndToLength);
}

NSMutableAttributedString stringByReducingAtStartToWidth(const NSAttributedString& string, CGFloat width)
{
    return reducedCopy(string, width, reducedStringAtStartToLength);
}

NSMutableAttributedString stringByReducingAtMiddleToWidth(const NSAttributedString& string, CGFloat width)
{
    return reducedCopy(string, width, reducedStringAtMiddleToLength);
}

NSMutableAttributedString stringByReducingAtEndToWidth(const NSAttributedString& string, CGFloat width)
{
    return reducedCopy(string, width, reducedStringAtEndToLength);
}
