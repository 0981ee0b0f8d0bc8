#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#  - build/test: Debug with AddressSanitizer and UndefinedBehaviorSanitizer, all tests;
#  - build/tsan: ThreadSanitizer, the tests labelled "concurrency" only.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
jobs=$(nproc)

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

# The thread-sanitized concurrency tests first, so that the closing summary is the whole suite's.
"$root/scripts/build.sh" "$root/build/tsan" -DCMAKE_BUILD_TYPE=Debug -DORBEL_SANITIZE=thread -DORBEL_TSAN_ONLY=ON -- concurrency_tests
ctest --test-dir "$root/build/tsan" --output-on-failure -j "$jobs" --timeout 300 -L concurrency

"$root/scripts/build.sh" "$root/build/test" -DCMAKE_BUILD_TYPE=Debug -DORBEL_SANITIZE=address,undefined
ctest --test-dir "$root/build/test" --output-on-failure -j "$jobs" --timeout 300 --no-tests=error
