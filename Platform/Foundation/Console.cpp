#include "Platform/Foundation/Console.h"

#include <cstdio>
#include <cstdlib>
#include <string>

void consolePrintLine(std::string_view line)
{
    std::string text(line);
    text.push_back('\n');
    // stdio locks the stream for the length of one call.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void fatalError(std::string_view message, ConsoleSourceLocation location)
{
    // Name the file from its deliverable's source folder, as the build machine's paths mean
    // nothing to the reader of the report.
    std::string_view file = location.file_name();
    if (const auto at = file.rfind("Core/Sources/"); at != std::string_view::npos)
        file.remove_prefix(at);
    else if (const auto platform = file.rfind("Platform/"); platform != std::string_view::npos)
        file.remove_prefix(platform);
    std::fflush(stdout);
    std::fprintf(stderr, "Fatal error: %.*s: file %.*s, line %u\n", static_cast<int>(message.size()), message.data(),
                 static_cast<int>(file.size()), file.data(), static_cast<unsigned>(location.line()));
    std::fflush(stderr);
    std::abort();
}
