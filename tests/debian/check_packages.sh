#!/usr/bin/env bash
# check_packages.sh SOURCE WORK CMAKE READELF
#
# 1. scripts/package builds the packages into WORK/packages (DEB_BUILD_OPTIONS "nocheck
#    parallel=4" unless given), and lintian finds no error and no warning in any of them.
# 2. Each package holds its part: the platform library named after its SONAME, the module in
#    the modules folder without a SONAME, the development files, nuvhost and its manual page;
#    no package has configuration files or maintainer scripts of its own.
# 3. dpkg installs them all into a scratch root (its own database); nuvhost records a turn from
#    there with an empty environment, loading the root's platform library and module; the
#    example host builds against the root's CMake package and plays a turn; nothing installed
#    names the source tree; then dpkg removes them and no file is left, nor a package with
#    configuration files, and purges them.
set -euo pipefail
# After a pipe, grep -c >/dev/null rather than grep -q: -q ends at its first match, and
# pipefail takes the writer's broken pipe for a failure.
source=$1 work=$2 cmake=$3 readelf=$4

fail() {
  echo "debian.packages: $*" >&2
  exit 1
}

missing=()
for tool in dpkg-buildpackage:dpkg-dev dh:debhelper lintian:lintian; do
  command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: ${missing[*]} not installed (scripts/setup installs them)" >&2
  exit 77
fi

rm -rf "$work"
mkdir -p "$work"
packages=$work/packages

# 1. Built and checked.
DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-nocheck parallel=4} \
  "$source/scripts/package" --no-setup "$packages" >"$work/package.out" 2>&1 ||
  fail "scripts/package failed: $(tail -n 20 "$work/package.out")"
changes=$(ls "$packages"/*.changes)
lintian --fail-on error,warning --tag-display-limit 0 "$changes" >"$work/lintian.out" 2>&1 || {
  tags=$(grep -E '^[EW]: ' "$work/lintian.out" | tr '\n' ';')
  fail "lintian: ${tags:-$(cat "$work/lintian.out")}"
}

# 2. What each package holds (its files and links, the folders left out).
deb() {  # NAME: the path of that binary package
  local file
  file=$(find "$packages" -maxdepth 1 -name "$1_*.deb" | head -n 1)
  [ -n "$file" ] || fail "no package $1 was built (built: $(cd "$packages" && ls ./*.deb))"
  echo "$file"
}
contents() {  # NAME
  dpkg-deb --fsys-tarfile "$(deb "$1")" | tar -t | grep -v '/$' | sed 's|^\./||'
}
holds() {  # NAME PATTERN (grep -E over its files)
  # The list whole before grep: grep -q ends at its first match, and pipefail would then take
  # the listing's broken pipe for a failure.
  local files
  files=$(contents "$1")
  grep -qE "$2" <<<"$files" || fail "$1 does not hold $2; it holds: $(tr '\n' ' ' <<<"$files")"
}
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
lib=usr/lib/$multiarch
holds libhostplatform0.2 "^$lib/libHostPlatform\.so\.0\.2$"
holds nuvrbaturntable-module "^$lib/NUVRbaTurntable/modules/libNUVRbaTurntable\.so$"
holds nuvrbaturntable-module "^usr/share/NUVRbaTurntable/resources/NUVRbaTurntableWidget\.sypstyle$"
holds nuvrbaturntable-dev "^$lib/libHostPlatform\.so$"
holds nuvrbaturntable-dev "^usr/include/NUVRbaTurntable/host/NUVHostExport\.h$"
holds nuvrbaturntable-dev "^$lib/cmake/NUVRbaTurntable/NUVRbaTurntableConfig\.cmake$"
holds nuvrbaturntable-dev "^$lib/pkgconfig/nuvrbaturntable\.pc$"
holds nuvhost "^usr/bin/nuvhost$"
holds nuvhost "^usr/share/man/man1/nuvhost\.1\.gz$"
holds nuvhost "^usr/share/applications/nuvhost\.desktop$"
library_files=$(contents libhostplatform0.2)
! grep -qE '\.h$|libHostPlatform\.so$|NUVRbaTurntable' <<<"$library_files" ||
  fail "libhostplatform0.2 holds more than the library: $(tr '\n' ' ' <<<"$library_files")"
for name in libhostplatform0.2 nuvrbaturntable-module nuvrbaturntable-dev nuvhost; do
  controls=$(dpkg-deb --ctrl-tarfile "$(deb "$name")" | tar -t | sed 's|^\./||' | grep -v '^$' |
    grep -vxE 'control|md5sums|shlibs|triggers' || true)
  [ -z "$controls" ] || fail "$name has control files beyond control, md5sums, shlibs and triggers: $controls"
done
[ "$(dpkg-deb -f "$(deb libhostplatform0.2)" Package)" = libhostplatform0.2 ] ||
  fail "the library's package is not named after its SONAME"
ls "$packages"/*-dbgsym_*.deb >/dev/null 2>&1 || fail "no debug symbol packages were built"

# 3. Installed into a scratch root, used, purged.
root=$work/root
admin=$root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers" "$work/home"
: >"$admin/status"
: >"$admin/available"
dpkg_root() {
  dpkg --root="$root" --admindir="$admin" --force-not-root --force-depends \
    --force-script-chrootless --log=/dev/null "$@"
}
dpkg_root -i "$packages"/*.deb >"$work/install.out" 2>&1 ||
  fail "dpkg -i into $root failed: $(tail -n 5 "$work/install.out")"

nuvhost=$root/usr/bin/nuvhost
[ -x "$nuvhost" ] || fail "nuvhost was not installed"
while IFS= read -r file; do
  if "$readelf" -d "$file" 2>/dev/null | grep -E 'RPATH|RUNPATH' | grep -cF "$source" >/dev/null; then
    fail "${file#"$root"}: its run path names the source: $("$readelf" -d "$file" | grep -E 'RPATH|RUNPATH')"
  fi
  if "$readelf" -p .rodata "$file" 2>/dev/null | grep -cF "$source" >/dev/null; then
    fail "${file#"$root"}: a compiled-in text names $source"
  fi
done < <(find "$root/usr" -type f \( -name '*.so*' -o -path '*/bin/*' \) ! -path '*/debug/*')

env -i PATH=/usr/bin:/bin HOME="$work/home" LANG=C LD_DEBUG=files \
  "$nuvhost" record -o "$work/turn.gif" --size 64x48 --duration 2 \
  >"$work/record.out" 2>"$work/record.err" ||
  fail "nuvhost record failed from the packages: $(grep -v '^ *[0-9]*:' "$work/record.err")"
[ "$(head -c 6 "$work/turn.gif")" = "GIF89a" ] || fail "nuvhost record wrote no GIF"
# The loader's account of each library it started: both of the packages' come from the root.
for library in libHostPlatform libNUVRbaTurntable; do
  paths=$(sed -n "s/.*calling init: \(.*\/$library\.so[^ ]*\)$/\1/p" "$work/record.err" | sort -u)
  [ -n "$paths" ] || fail "$library was not loaded"
  while IFS= read -r path; do
    case $path in "$root"/*) ;; *) fail "$library was loaded from $path, outside the scratch root" ;; esac
  done <<<"$paths"
done

if ! { "$cmake" -S "$source/examples/minimal-host" -B "$work/example" \
  -DCMAKE_PREFIX_PATH="$root/usr" && "$cmake" --build "$work/example"; } >"$work/example.out" 2>&1; then
  fail "the example does not build against the packages: $(tail -n 15 "$work/example.out")"
fi
mkdir -p "$work/example-settings"
env -u NUV_MODULE_PATH -u LD_LIBRARY_PATH NUV_SETTINGS_DIR="$work/example-settings" \
  "$work/example/minimal-host" >"$work/example-run.out" 2>&1 ||
  fail "the example failed: $(cat "$work/example-run.out")"
grep -qxF "module: $root/$lib/NUVRbaTurntable/modules/libNUVRbaTurntable.so" "$work/example-run.out" ||
  fail "the example did not load the packages' module: $(head -n 3 "$work/example-run.out")"
grep -qxF "player: state 2 (stopped)" "$work/example-run.out" ||
  fail "the example's turn did not end: $(cat "$work/example-run.out")"

names=$(for file in "$packages"/*.deb; do dpkg-deb -f "$file" Package; done)
# Removed, not purged: nothing may stay behind, not even configuration files (a package left
# "rc", config-files, would show they do).
# shellcheck disable=SC2086 # one word a package
dpkg_root -r $names >"$work/remove.out" 2>&1 || fail "dpkg -r failed: $(tail -n 5 "$work/remove.out")"
left=$(cd "$root" && find . ! -type d ! -path './var/lib/dpkg/*' | sed 's|^\./||')
[ -z "$left" ] || fail "files left after dpkg -r: $(echo "$left" | tr '\n' ' ')"
states=$(dpkg_root -l 2>/dev/null | awk '/^[a-z][a-z] /{print $1, $2}' | grep -v '^un ' || true)
echo "$states" | grep -c '^rc ' >/dev/null && fail "packages left with configuration files after dpkg -r: $(echo "$states" | tr '\n' ';')"
# shellcheck disable=SC2086
dpkg_root -P $names >"$work/purge.out" 2>&1 || fail "dpkg -P failed: $(tail -n 5 "$work/purge.out")"
left=$(cd "$root" && find . ! -type d ! -path './var/lib/dpkg/*' | sed 's|^\./||')
[ -z "$left" ] || fail "files left after purge: $(echo "$left" | tr '\n' ' ')"
still=$(dpkg_root -l 2>/dev/null | awk '/^[a-z][a-z] /{print $1, $2}' | grep -v '^un ' || true)
[ -z "$still" ] || fail "dpkg still knows, after purge: $(echo "$still" | tr '\n' ';')"
echo "debian.packages: $(echo "$names" | wc -l) packages lintian-clean, installed, used, removed and purged"
