#!/usr/bin/env bash
# Builds the application alone in an optimised configuration, makes the desktop offer it for
# movie files (its entry and icon in the user's XDG data folder), and starts it with the files
# given. Usage: scripts/run.sh [movie-file-or-folder...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Kadrix needs a graphical display: DISPLAY and WAYLAND_DISPLAY are not set (try xvfb-run -a scripts/run.sh)." >&2
  exit 1
fi
"$root/scripts/install-deps.sh"
# Warnings are not errors here: a newer compiler than the one the tree is checked with may warn
# about code that is right, and that must not keep anyone from running the program. A launch
# with nothing to build prints nothing.
"$root/scripts/build.sh" --quiet-when-up-to-date "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORBEL_WERROR=OFF -- Kadrix
app="$root/build/release/Kadrix/Kadrix"

# Desktop integration: "Open with Kadrix" in the file manager for the movie types.
data="${XDG_DATA_HOME:-$HOME/.local/share}"
resources="$root/Kadrix/Resources"
mkdir -p "$data/applications" "$data/icons/hicolor/scalable/apps"
install -m 644 "$resources/com.orbel.Kadrix.svg" "$data/icons/hicolor/scalable/apps/com.orbel.Kadrix.svg"
# Exec takes the path quoted, with the characters the desktop-entry rules reserve escaped.
quoted="$app"
for c in '\' '"' '`' '$'; do quoted="${quoted//"$c"/"\\$c"}"; done
entry="$(<"$resources/com.orbel.Kadrix.desktop.in")"
entry="${entry//@KADRIX_EXEC@/"\"$quoted\""}"
entry="${entry//@KADRIX_EXECUTABLE@/"$app"}"
printf '%s\n' "$entry" > "$data/applications/com.orbel.Kadrix.desktop.tmp"
mv "$data/applications/com.orbel.Kadrix.desktop.tmp" "$data/applications/com.orbel.Kadrix.desktop"
if command -v update-desktop-database >/dev/null; then
  update-desktop-database -q "$data/applications" || true
fi

# Chromium, behind the welcome page, refuses its sandbox to root (containers, CI). Its own flag
# turns it off quietly (QTWEBENGINE_DISABLE_SANDBOX would announce it at every launch).
if [ "$(id -u)" = 0 ]; then
  export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:+$QTWEBENGINE_CHROMIUM_FLAGS }--no-sandbox"
fi
exec "$app" "$@"
