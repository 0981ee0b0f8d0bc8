/*
 * Gives a test process surroundings of its own: a temporary folder that HOME and the XDG variables
 * point into, removed at exit, and optionally a restricted set of processor features for FFmpeg.
 * isolateEnvironment() fills the path and owner that removeSandbox() and sandboxDirectory() read
 * later; until then the path is empty.
 */
#include "tests/Support/TestEnvironment.h"

extern "C" {
#include <libavutil/cpu.h>
}

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define ORBEL_HAS_VALGRIND_HEADER 1
#endif

namespace OrbelTest {
namespace {

std::filesystem::path& sandbox()
{
    static std::filesystem::path path;
    return path;
}

pid_t& sandboxOwner()
{
    static pid_t owner = 0;
    return owner;
}

// Only by the process that made it: a forked child that exits normally must leave its
// parent's files alone.
void removeSandbox()
{
    std::error_code ignored;
    if (!sandbox().empty() && ::getpid() == sandboxOwner())
        std::filesystem::remove_all(sandbox(), ignored);
}

} // namespace

void isolateEnvironment()
{
    // mkdtemp replaces the six X characters in place, so pattern holds the real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "orbel-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create the test sandbox folder");
    sandbox() = pattern;
    sandboxOwner() = ::getpid();
    // Registered after sandbox() was first used: exit undoes things in reverse order, so the
    // static path still exists when removeSandbox() runs.
    std::atexit(removeSandbox);

    const auto make = [](const char* variable, const char* name) {
        const auto dir = sandbox() / name;
        std::filesystem::create_directories(dir);
        // Access for the owner alone, as XDG_RUNTIME_DIR requires.
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
        ::setenv(variable, dir.c_str(), 1);
    };
    make("HOME", "home");
    make("XDG_CONFIG_HOME", "config");
    make("XDG_DATA_HOME", "data");
    make("XDG_CACHE_HOME", "cache");
    make("XDG_STATE_HOME", "state");
    make("XDG_RUNTIME_DIR", "runtime");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

void limitProcessorFeatures()
{
    const char* words = std::getenv("ORBEL_TEST_CPU_FLAGS");
    if (!words || !*words)
        return;
    // Starts from the detected flags, which the parsed words then update.
    unsigned flags = static_cast<unsigned>(av_get_cpu_flags());
    if (av_parse_cpu_caps(&flags, words) < 0) {
        std::fprintf(stderr, "ORBEL_TEST_CPU_FLAGS: FFmpeg cannot read \"%s\"\n", words);
        // Ends the process, since carrying on would test with other features than those asked for.
        std::exit(2);
    }
    av_force_cpu_flags(static_cast<int>(flags));
}

const std::filesystem::path& sandboxDirectory()
{
    return sandbox();
}

bool runningUnderValgrind()
{
#ifdef ORBEL_HAS_VALGRIND_HEADER
    // The macro gives 0 on a real processor and the nesting depth of valgrind otherwise.
    return RUNNING_ON_VALGRIND != 0;
#else
    // Without the header: valgrind preloads its own libraries into the programs it runs.
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::string(preload).find("vgpreload") != std::string::npos;
#endif
}

} // namespace OrbelTest
