#!/usr/bin/env bash
# run.sh over a stand-in project with real CMake and ninja: the first launch shows the build's
# progress, a launch with nothing to build prints only what the program prints, a changed source
# shows its build again, and a source that does not compile shows the compiler's error and starts
# nothing. build.sh without the option keeps printing ninja's lines, as the test command has them.
# Usage: RunQuietTests.sh path/to/scripts
set -euo pipefail
scripts="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/run-quiet-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The stand-in tree: the two scripts under test, a silent package check, and a program named as
# the application that says it started.
mkdir -p "$work/tree/scripts" "$work/tree/Kadrix/Resources" "$work/data"
cp "$scripts/run.sh" "$scripts/build.sh" "$work/tree/scripts/"
printf '#!/usr/bin/env bash\nexit 0\n' > "$work/tree/scripts/install-deps.sh"
chmod +x "$work/tree/scripts/"*.sh
cp "$scripts/../Kadrix/Resources/com.orbel.Kadrix.desktop.in" "$scripts/../Kadrix/Resources/com.orbel.Kadrix.svg" \
  "$work/tree/Kadrix/Resources/"
cat > "$work/tree/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(RunQuietStandIn CXX)
option(ORBEL_WERROR "unused here" OFF)
add_subdirectory(Kadrix)
CMAKE
cat > "$work/tree/Kadrix/CMakeLists.txt" <<'CMAKE'
file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
add_executable(Kadrix ${sources})
CMAKE
printf '#include <cstdio>\nint main() { std::puts("launched"); }\n' > "$work/tree/Kadrix/main.cpp"

export DISPLAY="${DISPLAY:-:0}" XDG_DATA_HOME="$work/data"
unset NINJA_STATUS
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

out=$("$work/tree/scripts/run.sh" 2>&1) || fail "the first launch failed: $out"
[[ "$out" == *"Linking CXX executable Kadrix/Kadrix"* ]] || fail "the first build showed no progress: $out"
[[ "$out" == *launched ]] || fail "the program did not start after building: $out"

for launch in second third; do
  out=$("$work/tree/scripts/run.sh" 2>&1) || fail "the $launch launch failed: $out"
  [ "$out" = "launched" ] || fail "the $launch launch, with nothing to build, printed more than the program: $out"
done

printf '#include <cstdio>\nint main() { std::puts("launched again"); }\n' > "$work/tree/Kadrix/main.cpp"
out=$("$work/tree/scripts/run.sh" 2>&1) || fail "the launch after a change failed: $out"
[[ "$out" == *"Building CXX object"*"launched again" ]] || fail "a changed source was not built in view: $out"

printf 'int main() { return undeclared_name; }\n' > "$work/tree/Kadrix/main.cpp"
if out=$("$work/tree/scripts/run.sh" 2>&1); then
  fail "a source that does not compile still launched: $out"
fi
[[ "$out" == *undeclared_name* ]] || fail "the compiler's error was not shown: $out"
[[ "$out" != *launched* ]] || fail "the old program started after a failed build: $out"

# The test command's build: unchanged, ninja's own lines included.
printf '#include <cstdio>\nint main() { std::puts("launched"); }\n' > "$work/tree/Kadrix/main.cpp"
"$work/tree/scripts/build.sh" "$work/tree/build/release" -- Kadrix > /dev/null
out=$("$work/tree/scripts/build.sh" "$work/tree/build/release" -- Kadrix 2>&1)
[[ "$out" == *"ninja: no work to do."* ]] || fail "build.sh without the option changed what it prints: $out"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "run.sh: all checks passed"
