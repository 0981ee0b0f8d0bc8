#include "tests/Support/Fixtures.h"

#include <cstdio>
#include <exception>

// Makes every fixture movie once, before the tests that need them (the ctest fixture "movies").
// Usage: orbel_make_fixture_movies [cache-directory]   (default: the build tree's fixture folder)
int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [cache-directory]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path directory =
        argc == 2 ? std::filesystem::path(argv[1]) : OrbelTest::fixtureCacheDirectory();
    int failures = 0;
    for (const auto movie : OrbelTest::allFixtureMovies) {
        try {
            std::printf("%s\n", OrbelTest::fixturePath(movie, directory).c_str());
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: %s\n", OrbelTest::fixtureName(movie).c_str(), error.what());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
