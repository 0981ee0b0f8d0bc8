#pragma once

#include <filesystem>

namespace OrbelTest {

// Points HOME and the XDG folders of this process at a private temporary folder and selects
// Qt's offscreen platform, so that no test reads or writes the user's own settings.
// Called by the test mains before anything else runs.
void isolateEnvironment();

// The private folder made by isolateEnvironment(); removed when the process exits.
const std::filesystem::path& sandboxDirectory();

// Whether this process runs under valgrind (scripts/memcheck.sh), tens of times slower than
// usual: what a test expects of real-time pace does not hold there.
bool runningUnderValgrind();

} // namespace OrbelTest
