#!/usr/bin/env bash
# Makes small seed inputs and runs each harness for a while. Usage:
#   tests/Fuzz/run.sh BUILD_DIR [SECONDS_EACH] [HARNESS...]
# Findings (crash-*, leak-*, timeout-*) are left in BUILD_DIR/fuzz-findings/<harness>/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "$1" && pwd)"; shift
seconds="${1:-180}"; [ $# -gt 0 ] && shift
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(property_list keyed_unarchiver strings_file image_source movie_opening)
seeds="$build/fuzz-seeds"
mkdir -p "$seeds"/{property_list,keyed_unarchiver,strings_file,image_source,movie_opening}

# Property lists: the project's own Info.plist files.
find "$root" -name 'Info.plist' -not -path "$root/build/*" -exec cp -t "$seeds/property_list" {} + 2>/dev/null || true
cp -t "$seeds/property_list" "$root"/*/Resources/*.plist 2>/dev/null || true
# String tables.
i=0
for f in $(find "$root" -name '*.strings' -not -path "$root/build/*"); do cp "$f" "$seeds/strings_file/$((i++)).strings"; done
# Keyed archives: a few bytes of each kind of value are found by the fuzzer itself from nothing.
printf 'bplist00' > "$seeds/keyed_unarchiver/empty"
# Pictures and movies, made by ffmpeg.
ff=(ffmpeg -loglevel error -y)
"${ff[@]}" -f lavfi -i testsrc=size=17x9 -frames:v 1 "$seeds/image_source/a.png"
"${ff[@]}" -f lavfi -i testsrc=size=17x9 -frames:v 1 "$seeds/image_source/a.jpg"
"${ff[@]}" -f lavfi -i testsrc=size=17x9 -frames:v 1 -compression_algo lzw "$seeds/image_source/a.tiff"
"${ff[@]}" -f lavfi -i testsrc=size=17x9 -frames:v 1 "$seeds/image_source/a.gif"
"${ff[@]}" -f lavfi -i testsrc=size=32x16:rate=5 -t 0.6 -c:v mpeg4 "$seeds/movie_opening/a.mov"
"${ff[@]}" -f lavfi -i testsrc=size=32x16:rate=5 -t 0.6 -c:v libx264 -pix_fmt yuv420p "$seeds/movie_opening/b.mp4"
"${ff[@]}" -f lavfi -i testsrc=size=32x16:rate=5 -t 0.6 -c:v mjpeg "$seeds/movie_opening/c.avi"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for h in "${harnesses[@]}"; do
  corpus="$build/fuzz-corpus/$h"; findings="$build/fuzz-findings/$h"
  mkdir -p "$corpus" "$findings"
  echo "== $h for ${seconds}s"
  "$build/tests/Fuzz/fuzz_$h" "$corpus" "$seeds/$h" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -rss_limit_mb=4096 -artifact_prefix="$findings/" -print_final_stats=1 2>&1 | tail -n 12 || true
done
