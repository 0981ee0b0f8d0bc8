#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, in this order:
#  - build/tsan: ThreadSanitizer, the tests labelled "concurrency" only;
#  - build/opt: optimised (RelWithDebInfo, libstdc++ assertions), every test with glibc's heap
#    checks on: FFmpeg and the image libraries are not instrumented, so what they write past our
#    buffers shows only as a damaged heap;
#  - with ORBEL_MEMCHECK=1 (or scripts/memcheck.sh alone): valgrind over the tests labelled
#    "memcheck", those that hand our buffers to those libraries;
#  - build/test: Debug with AddressSanitizer and UndefinedBehaviorSanitizer, every test.
# Any failing pass stops the script. Compiler warnings are errors in every pass, and the C++
# files must be formatted as .clang-format says (scripts/check-format.sh --fix formats them).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
jobs=$(nproc)

# Seconds, and before any build: the C++ files are formatted as .clang-format says.
"$root/scripts/check-format.sh"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

# The thread-sanitized concurrency tests first, so that the closing summary is the whole suite's
# (the address-sanitized run of every test comes last).
"$root/scripts/build.sh" "$root/build/tsan" -DCMAKE_BUILD_TYPE=Debug -DORBEL_SANITIZE=thread -DORBEL_TSAN_ONLY=ON -DORBEL_WERROR=ON -- concurrency_tests
ctest --test-dir "$root/build/tsan" --output-on-failure -j "$jobs" --timeout 300 -L concurrency

"$root/scripts/build.sh" "$root/build/opt" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS -DORBEL_WERROR=ON
# ldconfig is outside an ordinary user's PATH on Debian; the compiler knows the library folders.
malloc_debug="$(g++ -print-file-name=libc_malloc_debug.so.0)"
if [ ! -f "$malloc_debug" ]; then
  echo "libc_malloc_debug.so.0 (glibc 2.34 or later) is missing" >&2
  exit 1
fi
GLIBC_TUNABLES=glibc.malloc.check=3 LD_PRELOAD="$malloc_debug" \
  ctest --test-dir "$root/build/opt" --output-on-failure -j "$jobs" --timeout 300 --no-tests=error
if [ "${ORBEL_MEMCHECK:-0}" = 1 ]; then
  "$root/scripts/memcheck.sh"
fi

"$root/scripts/build.sh" "$root/build/test" -DCMAKE_BUILD_TYPE=Debug -DORBEL_SANITIZE=address,undefined -DORBEL_WERROR=ON
ctest --test-dir "$root/build/test" --output-on-failure -j "$jobs" --timeout 300 --no-tests=error
