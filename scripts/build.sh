#!/usr/bin/env bash
# Configures and builds incrementally.
# Usage: build.sh [--quiet-when-up-to-date] BUILD_DIR [cmake args...] [-- targets...]
# An existing build folder is configured again only when a -DNAME=VALUE given differs from its
# cache (an option added since it was made, say), so that the same command always builds the
# same way. With --quiet-when-up-to-date a build that finds nothing to do prints nothing; one
# that works still shows its progress and its errors.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
quiet=0
if [ "${1:-}" = "--quiet-when-up-to-date" ]; then quiet=1; shift; fi
dir="$1"; shift
cmake_args=(); targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then shift; targets=("$@"); break; fi
  cmake_args+=("$1"); shift
done
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  # ccache stores files compiled with a precompiled header only when allowed to ignore the
  # -D options and time macros the header was made with (the header is part of its key anyway).
  sloppiness="$(ccache -k sloppiness 2>/dev/null || true)"
  export CCACHE_SLOPPINESS="${sloppiness:+$sloppiness,}pch_defines,time_macros"
fi
in_cache() { # NAME VALUE: the cache holds NAME with exactly VALUE
  awk -v k="$1" -v v="$2" 'index($0, k ":") == 1 || index($0, k "=") == 1 {
      if (substr($0, index($0, "=") + 1) == v) found = 1 } END { exit !found }' "$dir/CMakeCache.txt"
}
configure=0
if [ ! -f "$dir/build.ninja" ] || [ ! -f "$dir/CMakeCache.txt" ]; then
  configure=1
else
  for a in "${launcher[@]}" "${cmake_args[@]}"; do
    case "$a" in
      -D*=*)
        kv="${a#-D}"; name="${kv%%=*}"; name="${name%%:*}"
        in_cache "$name" "${kv#*=}" || configure=1;;
    esac
  done
fi
if [ "$configure" = 1 ]; then
  cmake -S "$root" -B "$dir" -G Ninja "${launcher[@]}" "${cmake_args[@]}" >/dev/null
fi
build() {
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$dir" --target "${targets[@]}"
  else
    cmake --build "$dir"
  fi
}
if [ "$quiet" = 1 ]; then
  # ninja checks the globbed source folders at every build and says when that was all: neither
  # is news. Everything else, progress and errors, passes at once, line by line.
  NINJA_STATUS='[%f/%t] ' build | awk '
    /^\[[0-9]+\/[0-9]+\] Re-checking globbed directories\.\.\.$/ || /^ninja: no work to do\.$/ { next }
    { print; fflush() }'
else
  build
fi
