#!/usr/bin/env bash
# Makes the Debian package of a build and checks it: every file the install puts in place is in
# it, its control fields are filled in, the desktop entry passes desktop-file-validate, the
# manual page renders without warnings and the packed programs print the package's version.
#   scripts/check_package.sh [BUILD_DIR]
# The package is made in a temporary folder, so the build folder keeps no stale package.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrune-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "check_package: $*" >&2
  failures=$((failures + 1))
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
[ -n "$version" ] || { echo "check_package: $build_dir is not a configured build" >&2; exit 1; }
(cd "$build_dir" && cpack -G DEB -B "$work/out" >"$work/cpack.log") ||
  { cat "$work/cpack.log" >&2; exit 1; }
debs=("$work"/out/kestrune_*.deb)
[ -f "${debs[0]}" ] || { echo "check_package: cpack made no kestrune_*.deb" >&2; exit 1; }
deb=${debs[0]}
echo "check_package: $(basename "$deb")"

# The files, as dpkg would install them.
dpkg-deb -c "$deb" | awk '{print $NF}' >"$work/files"
for path in usr/bin/kestrune usr/bin/kestrune-cli usr/bin/kd440-sim \
  usr/share/kestrune/default.ini usr/share/applications/kestrune.desktop \
  usr/share/icons/hicolor/scalable/apps/kestrune.svg usr/share/man/man1/kestrune-cli.1.gz \
  usr/share/bash-completion/completions/kestrune-cli; do
  grep -qx "\./$path" "$work/files" || fail "the package lacks /$path"
done

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kestrune ] || fail "Package is \"$(field Package)\", not kestrune"
case $(field Version) in
  "$version" | "$version"-*) ;;
  *) fail "Version is \"$(field Version)\", not the project's $version" ;;
esac
[ "$(field Section)" = electronics ] || fail "Section is \"$(field Section)\""
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
  fail "Maintainer \"$(field Maintainer)\" is not a name and an address"
[ -n "$(field Description)" ] || fail "the Description is empty"
depends=$(field Depends)
for library in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6; do
  [[ ", $depends," == *", $library "* || ", $depends," == *", $library,"* ]] ||
    fail "Depends lacks $library: $depends"
done

# The packed files themselves.
root=$work/root
dpkg-deb -x "$deb" "$root"
if command -v desktop-file-validate >/dev/null; then
  # It exits with 0 on mere hints; the entry is to pass without any.
  report=$(desktop-file-validate "$root/usr/share/applications/kestrune.desktop" 2>&1) || true
  [ -z "$report" ] || fail "desktop-file-validate: $report"
else
  fail "desktop-file-validate is missing (Debian package desktop-file-utils; scripts/setup.sh installs it)"
fi
gzip -t "$root/usr/share/man/man1/kestrune-cli.1.gz" || fail "the manual page is no gzip file"
if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/kestrune-cli.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns about the manual page: $warnings"
fi
cmp -s "$root/usr/share/kestrune/default.ini" data/default.ini ||
  fail "the packed default.ini differs from data/default.ini"
cmp -s "$root/usr/share/bash-completion/completions/kestrune-cli" docs/kestrune-cli.bash ||
  fail "the packed completion differs from docs/kestrune-cli.bash"
for program in kestrune kestrune-cli; do
  said=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/$program" --version 2>&1) ||
    fail "the packed $program --version fails"
  [ "$said" = "$program $version" ] || fail "the packed $program --version says \"$said\""
done

if [ "$failures" -gt 0 ]; then
  echo "check_package: $failures failures in $(basename "$deb")" >&2
  exit 1
fi
echo "check_package: $(basename "$deb") holds every file; its fields and desktop entry are sound"
