#!/usr/bin/env bash
# Installs the Debian packages listed in packages.txt that are missing.
# Silent and fast when everything is already there: once every package has been found, a stamp
# remembers the list and the state of the package database, and the next run with the same
# list and an unchanged database (nothing installed or removed since) checks nothing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# The list, the package database and the stamp can be put elsewhere (the script's own tests).
list="${KADRIX_PACKAGES_LIST:-$here/packages.txt}"
database="${KADRIX_DPKG_STATUS:-/var/lib/dpkg/status}"
stamp="${KADRIX_DEPS_STAMP:-$here/../build/.packages-checked}"

# The list's contents and the database's identity: dpkg rewrites the file (a new inode, size and
# time) whenever a package is installed or removed.
state() {
  local sum database_state
  sum=$(sha256sum < "$list")
  database_state=$(stat -c '%i %s %y' "$database" 2>/dev/null || echo "no database")
  printf '%s\n%s\n' "${sum%% *}" "$database_state"
}

current=$(state)
if [ -f "$stamp" ] && [ "$(<"$stamp")" = "$current" ]; then
  exit 0
fi

mapfile -t wanted < <(grep -v '^\s*#' "$list" | sed '/^\s*$/d')

# One query for the whole list; a package dpkg does not know is missing too.
missing=()
declare -A installed=()
while IFS=' ' read -r pkg status; do
  [[ "$status" == ii* ]] && installed["$pkg"]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${wanted[@]}" 2>/dev/null || true)
for pkg in "${wanted[@]}"; do
  # dpkg-query names packages without their architecture qualifier.
  [ -n "${installed[${pkg%%:*}]:-}" ] || missing+=("$pkg")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  apt_opts=(-o DPkg::Lock::Timeout=600 -y -qq --no-install-recommends)
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  "${sudo_cmd[@]}" apt-get "${apt_opts[@]}" install "${missing[@]}" >/dev/null
  # The installation changed the database: the stamp records the state after it.
  current=$(state)
fi

# A stamp that cannot be written only costs the next run its shortcut.
mkdir -p "$(dirname "$stamp")" 2>/dev/null || true
if printf '%s\n' "$current" > "$stamp.tmp.$$" 2>/dev/null; then
  mv -f "$stamp.tmp.$$" "$stamp" 2>/dev/null || rm -f "$stamp.tmp.$$"
fi
