#!/usr/bin/env bash
# install-deps.sh with stand-ins for dpkg-query, apt-get and sudo that write down each call:
# the packages are looked up on the first run, not again while the list and the package
# database stay as they were, and again as soon as either changes; a missing package is
# installed, and the stamp then follows the database as the installation left it.
# Usage: InstallDepsTests.sh path/to/install-deps.sh
set -euo pipefail
script="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/install-deps-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
calls="$work/calls"
: > "$calls"
installed="$work/installed"
printf '%s\n' g++ cmake > "$installed"

cat > "$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
echo "dpkg-query" >> "$STUB_CALLS"
shift 2 # -W -f=...
for pkg in "$@"; do
  if grep -qx "$pkg" "$STUB_INSTALLED"; then echo "$pkg ii "; else echo "dpkg-query: no packages found matching $pkg" >&2; fi
done
STUB
cat > "$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $*" >> "$STUB_CALLS"
if [[ " $* " == *" install "* ]]; then
  for arg in "$@"; do [[ "$arg" == -* || "$arg" == install || "$arg" == *=* ]] || echo "$arg" >> "$STUB_INSTALLED"; done
  # dpkg rewrites its database when it installs.
  echo "installed" >> "$STUB_DATABASE.new" && mv "$STUB_DATABASE.new" "$STUB_DATABASE"
fi
STUB
cat > "$work/bin/sudo" <<'STUB'
#!/usr/bin/env bash
"$@"
STUB
chmod +x "$work/bin/"*

printf '# comment\ng++\n\ncmake\n' > "$work/packages.txt"
echo "status" > "$work/status"
export PATH="$work/bin:$PATH" STUB_CALLS="$calls" STUB_INSTALLED="$installed" STUB_DATABASE="$work/status"
export KADRIX_PACKAGES_LIST="$work/packages.txt" KADRIX_DPKG_STATUS="$work/status" KADRIX_DEPS_STAMP="$work/stamp/checked"

failures=0
expect_calls() { # description, expected number of dpkg-query calls since the last check
  local got
  got=$(grep -c '^dpkg-query' "$calls" || true)
  if [ "$got" != "$2" ]; then
    echo "FAIL: $1: dpkg-query ran $got times, expected $2" >&2
    failures=$((failures + 1))
  fi
  : > "$calls"
}

bash "$script"; expect_calls "no stamp yet (a fresh machine)" 1
[ -f "$work/stamp/checked" ] || { echo "FAIL: no stamp after a complete check" >&2; failures=$((failures + 1)); }
bash "$script"; expect_calls "same list, same database" 0
bash "$script"; expect_calls "still the same" 0

# A package removed (or anything installed): dpkg rewrote its database.
echo "status after a removal" > "$work/status.new" && mv "$work/status.new" "$work/status"
bash "$script"; expect_calls "database changed" 1
bash "$script"; expect_calls "database unchanged again" 0

# A package added to the list, not installed: looked up, then installed.
printf 'libpng-dev\n' >> "$work/packages.txt"
out=$(bash "$script")
expect_calls "list changed" 1
grep -qx "libpng-dev" "$installed" || { echo "FAIL: the missing package was not installed" >&2; failures=$((failures + 1)); }
[[ "$out" == *"Installing missing packages: libpng-dev"* ]] || { echo "FAIL: the installation was not announced: $out" >&2; failures=$((failures + 1)); }
bash "$script"; expect_calls "after installing, the stamp follows the new database" 0

# A stamp that cannot be read as the current state (damaged) means a full check.
echo "garbage" > "$work/stamp/checked"
bash "$script"; expect_calls "damaged stamp" 1

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "install-deps.sh: all checks passed"
