#pragma once

#include <source_location>
#include <string_view>

// One line on the standard output (the text and a line break), written whole and flushed at
// once even when several threads print together. Console messages of the system go here.
void consolePrintLine(std::string_view line);

// Stops the program for a condition that cannot occur in a correct program: prints
// "Fatal error: <message>: file <source file>, line <n>" on the standard error and aborts.
[[noreturn]] void fatalError(std::string_view message,
                             std::source_location location = std::source_location::current());
