#!/usr/bin/env bash
# Installs what is missing, builds the application and starts it.
# Usage: scripts/run.sh [movie-file...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo
app="$root/build/release/Kadrix/Kadrix"
if [ ! -x "$app" ]; then
  echo "Kadrix cannot start yet: the libraries build, but the application's entry point does not exist yet."
  exit 1
fi
exec "$app" "$@"
