#!/usr/bin/env bash
# Runs the tests labelled "memcheck" (those that hand our buffers to FFmpeg and the image
# libraries) under valgrind in the optimised tree, which it builds first. Any error valgrind
# reports fails the test. Extra arguments go to ctest (-R NAME to pick tests).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh" "$root/build/opt" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$root/build/opt" -T memcheck -L memcheck --output-on-failure -j "$(nproc)" --timeout 1800 \
  --no-tests=error \
  --overwrite MemoryCheckCommand="$(command -v valgrind)" \
  --overwrite "MemoryCheckCommandOptions=--error-exitcode=97 --leak-check=no --num-callers=30" \
  --overwrite MemoryCheckSuppressionFile="$root/tests/valgrind.supp" \
  "$@"
