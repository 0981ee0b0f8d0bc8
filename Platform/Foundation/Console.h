#pragma once

#include <source_location>
#include <string_view>

// Where a call was written. libstdc++ offers std::source_location only to compilers with its
// builtin (not clang 14, which builds the fuzzing harnesses): the same two members from the
// older builtins stand in there.
#if defined(__cpp_lib_source_location)
using ConsoleSourceLocation = std::source_location;
#else
struct ConsoleSourceLocation {
    static constexpr ConsoleSourceLocation current(const char* file = __builtin_FILE(),
                                                   unsigned line = __builtin_LINE())
    {
        return {file, line};
    }
    constexpr const char* file_name() const { return m_file; }
    constexpr unsigned line() const { return m_line; }
    const char* m_file = "";
    unsigned m_line = 0;
};
#endif

// One line on the standard output (the text and a line break), written whole and flushed at
// once even when several threads print together. Console messages of the system go here.
void consolePrintLine(std::string_view line);

// Stops the program for a condition that cannot occur in a correct program: prints
// "Fatal error: <message>: file <source file>, line <n>" on the standard error and aborts.
[[noreturn]] void fatalError(std::string_view message,
                             ConsoleSourceLocation location = ConsoleSourceLocation::current());
