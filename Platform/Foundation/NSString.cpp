/*
 * Builds text from a printf-style format and a list of typed arguments. stringWithFormat copies
 * the plain text, has parsePlaceholder split each placeholder into its parts, picks an argument by
 * position or in order, and lets render turn it into text. The kind held by the argument decides
 * how it is read, and the conversion letter only how it is shown, so a letter that does not suit
 * the argument leads to a conversion. A placeholder that cannot be parsed, or has no argument,
 * appears in the result as written.
 */
#include "Platform/Foundation/NSString.h"

#include "Platform/Foundation/UnicodeText.h"

#include <QLocale>

#include <cstdio>

NSFormatArgument::NSFormatArgument(const NSNumber& number)
{
    if (number.isReal())
        m_value = number.doubleValue();
    else
        m_value = number.integerValue();
}

NSFormatArgument::NSFormatArgument(const NSObjectValue& value)
{
    // A number keeps its numeric kind, so numeric conversions work on it. Any other value is
    // turned into its description here and is treated as text from then on.
    if (const auto* number = value.number())
        *this = NSFormatArgument(*number);
    else
        m_value = value.description();
}

std::string NSFormatArgument::description() const
{
    if (const auto* t = text())
        return *t;
    if (const auto* i = integer())
        return std::to_string(*i);
    if (const auto* u = unsignedInteger())
        return std::to_string(*u);
    // Reached only when the argument is neither text nor an integer of either sign, so it must
    // hold a real.
    return NSNumber(*real()).stringValue();
}

namespace {

constexpr int largestWidth = 4096; // larger widths and precisions are taken as no placeholder

// The parts of one placeholder.
struct Placeholder {
    std::size_t position = 0; // 1-based argument position, 0 for the next one
    std::string flags;
    int width = -1;
    // -1 means that none was written, which differs from 0: "%.0f" prints no decimals, while "%f"
    // leaves the count to printf.
    int precision = -1;
    char conversion = 0;
};

// On failure `value` is untouched, but `at` may have moved over some digits, so callers must give
// up or have passed a copy. Checking the limit after each digit also keeps `number` from
// overflowing.
bool readNumber(std::string_view format, std::size_t& at, int& value)
{
    if (at >= format.size() || format[at] < '0' || format[at] > '9')
        return false;
    long long number = 0;
    while (at < format.size() && format[at] >= '0' && format[at] <= '9') {
        number = number * 10 + (format[at] - '0');
        if (number > largestWidth)
            return false;
        ++at;
    }
    value = static_cast<int>(number);
    return true;
}

// Parses the placeholder that starts after the '%' at `at`; on success `at` ends after it.
bool parsePlaceholder(std::string_view format, std::size_t& at, Placeholder& p)
{
    // Works on a copy so that `at` is unchanged on failure. `p` may be half filled by then, so
    // each attempt needs a fresh Placeholder.
    std::size_t i = at;
    // A position: digits followed by '$'.
    {
        // Looks ahead with a second index: in "%5d" no '$' follows the 5, so `i` stays put and the
        // same digit is read again as the width.
        std::size_t j = i;
        int number = 0;
        if (readNumber(format, j, number) && j < format.size() && format[j] == '$') {
            if (number == 0)
                return false;
            p.position = static_cast<std::size_t>(number);
            i = j + 1;
        }
    }
    // A leading 0 is taken here as a flag, which is why a width can only begin with 1 to 9.
    while (i < format.size() && std::string_view("-+ #0'").find(format[i]) != std::string_view::npos)
        p.flags.push_back(format[i++]);
    if (i < format.size() && format[i] == '*')
        return false; // widths read from the arguments are not offered
    if (i < format.size() && format[i] >= '1' && format[i] <= '9' && !readNumber(format, i, p.width))
        return false;
    if (i < format.size() && format[i] == '.') {
        ++i;
        if (i < format.size() && format[i] == '*')
            return false;
        // A point with no digits after it means precision 0, as in printf.
        p.precision = 0;
        if (i < format.size() && format[i] >= '0' && format[i] <= '9' && !readNumber(format, i, p.precision))
            return false;
    }
    // Length modifiers say nothing here: each argument knows its own kind.
    while (i < format.size() && std::string_view("hlqLzjt").find(format[i]) != std::string_view::npos)
        ++i;
    // The format ended inside the placeholder, as in "50%", which is then printed unchanged.
    if (i >= format.size())
        return false;
    const char c = format[i];
    // Any other letter, such as "p" or "n", makes the whole placeholder plain text.
    if (std::string_view("@diuDUoOxXcCsSfFeEgGaA%").find(c) == std::string_view::npos)
        return false;
    p.conversion = c;
    at = i + 1;
    return true;
}

// Rebuilds a directive from the parsed parts, dropping repeated flags and those not allowed for
// the conversion. `length` must match the type later given to printfValue: "ll" for long long,
// nothing for double. Flags "-0" and width 8 with 'd' give "%-08lld".
std::string printfDirective(const Placeholder& p, std::string_view flagsAllowed, const char* length, char conversion)
{
    std::string directive = "%";
    for (char flag : p.flags)
        if (flagsAllowed.find(flag) != std::string_view::npos && directive.find(flag) == std::string::npos)
            directive.push_back(flag);
    if (p.width >= 0)
        directive += std::to_string(p.width);
    if (p.precision >= 0)
        directive += "." + std::to_string(p.precision);
    directive += length;
    directive.push_back(conversion);
    return directive;
}

// Formats in two passes: the first call writes nothing and only measures, the second fills a
// buffer with one extra byte for the terminating NUL, which the final resize removes. A failed
// measurement gives an empty text.
template <class T>
std::string printfValue(const std::string& directive, T value)
{
    // The directive is built above from checked parts and matches T exactly.
    const int size = std::snprintf(nullptr, 0, directive.c_str(), value);
    if (size < 0)
        return {};
    std::string out(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(out.data(), out.size(), directive.c_str(), value);
    out.resize(static_cast<std::size_t>(size));
    return out;
}

std::size_t codePointCount(std::string_view text)
{
    std::size_t count = 0;
    // Counts every byte that is not a continuation byte, so "é" counts once although it takes two
    // bytes.
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

// The first `count` code points of a UTF-8 text.
std::string_view firstCodePoints(std::string_view text, std::size_t count)
{
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // Cuts just before the lead byte of the next code point, so no sequence is split: two
            // code points of "añb" are the first three bytes.
            if (seen == count)
                return text.substr(0, i);
            ++seen;
        }
    }
    return text;
}

// Precision cuts first and width then pads what is left: "%-6.3s" with "abcdef" gives "abc" and
// three spaces. Both count code points, and the fill is a space even with the 0 flag.
std::string padded(std::string_view text, const Placeholder& p)
{
    std::string out(p.precision >= 0 ? firstCodePoints(text, static_cast<std::size_t>(p.precision)) : text);
    const std::size_t length = codePointCount(out);
    if (p.width > 0 && length < static_cast<std::size_t>(p.width)) {
        const std::string fill(static_cast<std::size_t>(p.width) - length, ' ');
        out = p.flags.find('-') != std::string::npos ? out + fill : fill + out;
    }
    return out;
}

std::string codePointText(std::uint64_t codePoint)
{
    // Narrowed to a code point only once it is known to fit in one.
    std::string out;
    // Casting first would turn 0x100000041 into "A"; testing the full value gives U+FFFD instead.
    UnicodeText::append(out, codePoint > 0x10FFFF ? char32_t(0xFFFD) : static_cast<char32_t>(codePoint));
    return out;
}

// The argument must not be text, since the last line takes it to be a real. render deals with text
// before calling this.
NSInteger integerOf(const NSFormatArgument& argument)
{
    if (const auto* i = argument.integer())
        return *i;
    if (const auto* u = argument.unsignedInteger())
        return static_cast<NSInteger>(*u); // wraps, as the platform reads the bits
    return NSNumber(*argument.real()).integerValue(); // cut toward zero, saturated
}

std::string render(const Placeholder& p, const NSFormatArgument& argument, std::string_view decimalSeparator)
{
    const char c = p.conversion;
    // Text is printed as text under any conversion letter, even "%d", so only numbers reach the
    // switch below.
    if (c == '@' || c == 's' || c == 'S' || argument.text())
        return padded(argument.description(), p);
    switch (c) {
    case 'd':
    case 'i':
    case 'D': return printfValue(printfDirective(p, "-+ 0", "ll", 'd'), static_cast<long long>(integerOf(argument)));
    case 'u':
    case 'U':
    case 'o':
    case 'O':
    case 'x':
    case 'X': {
        // "U" and "O" have no counterpart in printf and become lower case, while "X" is kept
        // because it selects capital digits.
        const char conversion = c == 'U' ? 'u' : c == 'O' ? 'o' : c;
        // An unsigned argument is used directly so that its upper half survives. A negative one is
        // read as its bits: -1 under "%x" prints all f's.
        const auto value =
            argument.unsignedInteger() ? *argument.unsignedInteger() : static_cast<NSUInteger>(integerOf(argument));
        return printfValue(printfDirective(p, "-#0", "ll", conversion), static_cast<unsigned long long>(value));
    }
    case 'c':
    case 'C': {
        const auto value =
            argument.unsignedInteger() ? *argument.unsignedInteger() : static_cast<NSUInteger>(integerOf(argument));
        Placeholder text = p;
        // padded would apply the precision as a cut, and "%.0c" would lose its only character.
        text.precision = -1;
        return padded(codePointText(value), text);
    }
    default: { // f F e E g G a A
        // Integers are widened to double, so 3 under "%f" gives "3.000000".
        double value = 0;
        if (const auto* r = argument.real())
            value = *r;
        else if (const auto* i = argument.integer())
            value = static_cast<double>(*i);
        else
            value = static_cast<double>(*argument.unsignedInteger());
        std::string out = printfValue(printfDirective(p, "-+ #0", "", c), value);
        // Hexadecimal floats keep their point. A result without a point, such as 3 under "%.0f",
        // stays as it is.
        if (decimalSeparator != "." && c != 'a' && c != 'A')
            if (const auto dot = out.find('.'); dot != std::string::npos)
                out.replace(dot, 1, decimalSeparator);
        return out;
    }
    }
}

} // namespace

std::string NSString::stringWithFormat(std::string_view format, const std::vector<NSFormatArgument>& arguments,
                                       std::string_view decimalSeparator)
{
    std::string out;
    // Moves only for placeholders without a position: "%2$@ %@" with "a" and "b" gives "b a".
    std::size_t nextArgument = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        const auto percent = format.find('%', i);
        if (percent == std::string_view::npos) {
            out.append(format.substr(i));
            break;
        }
        out.append(format.substr(i, percent - i));
        std::size_t end = percent + 1;
        Placeholder p;
        if (!parsePlaceholder(format, end, p)) {
            out.push_back('%'); // not a placeholder we know: the text stays as written
            // Resumes right after the '%', so the rest is copied as text and a later placeholder
            // in it is still found.
            i = percent + 1;
            continue;
        }
        // "%%" uses up no argument.
        if (p.conversion == '%') {
            out.push_back('%');
        } else {
            const std::size_t index = p.position > 0 ? p.position - 1 : nextArgument++;
            if (index < arguments.size())
                out += render(p, arguments[index], decimalSeparator);
            else
                out.append(format.substr(percent, end - percent)); // no such argument: nothing is read
        }
        i = end;
    }
    return out;
}

std::string NSString::stringWithFormat(std::string_view format, const std::vector<NSFormatArgument>& arguments)
{
    return stringWithFormat(format, arguments, ".");
}

std::string NSString::localizedStringWithFormat(std::string_view format, const std::vector<NSFormatArgument>& arguments)
{
    const std::string separator = QLocale::system().decimalPoint().toStdString();
    // An empty separator would delete the point and turn "3.5" into "35". The conditional yields a
    // temporary string that lives until the call returns, long enough for the view passed to it.
    return stringWithFormat(format, arguments, separator.empty() ? "." : separator);
}
