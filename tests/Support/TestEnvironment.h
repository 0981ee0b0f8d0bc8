#pragma once

#include <filesystem>

namespace OrbelTest {

// Points HOME and the XDG folders of this process at a private temporary folder and selects
// Qt's offscreen platform, so that no test reads or writes the user's own settings.
// Called by the test mains before anything else runs.
void isolateEnvironment();

// ORBEL_TEST_CPU_FLAGS, unset by default, runs the tests on fewer of the processor's features,
// as a machine without them would: FFmpeg's own choice of SIMD kernels, in this process and in
// the ffmpeg tool that decodes the pictures tests compare with (decodeFrames()). It takes the
// words of ffmpeg's -cpuflags option, each feature added or taken away from those the processor
// has, for example "-avx512-avx512icl" (a processor without AVX-512) or
// "-avx512-avx512icl-avx2-fma3-avx" (an SSE4.2 one). A value FFmpeg cannot read stops the tests.
// zimg, under libavfilter's zscale, chooses its kernels by itself: no option of the filter
// reaches that choice. Called by the test mains.
void limitProcessorFeatures();

// The private folder made by isolateEnvironment(); removed when the process exits.
const std::filesystem::path& sandboxDirectory();

// Whether this process runs under valgrind (scripts/memcheck.sh), tens of times slower than
// usual: what a test expects of real-time pace does not hold there.
bool runningUnderValgrind();

} // namespace OrbelTest
