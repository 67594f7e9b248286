#!/usr/bin/env bash
# check_components.sh BUILD SOURCE PREFIX WORK CMAKE
#
# PREFIX is a whole install of BUILD. Each install component (Runtime, Development,
# Application) installed alone into a fresh prefix holds its own part and nothing else, and
# the three together hold the whole install. find_package with components, against the whole
# install and against partial ones, finds what is there and names what is not.
set -euo pipefail
build=$1 source=$2 prefix=$3 work=$4 cmake=$5

fail() {
  echo "check_components: $*" >&2
  exit 1
}
files() {  # PREFIX: its files and links, relative, sorted
  (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
}
component_of() {  # PATH: the install component it belongs to
  case $1 in
    */libHostPlatform.so) echo Development ;;
    */libHostPlatform.so.* | */NUVRbaTurntable/modules/libNUVRbaTurntable.so) echo Runtime ;;
    share/NUVRbaTurntable/resources/*) echo Runtime ;;
    include/NUVRbaTurntable/* | */cmake/NUVRbaTurntable/* | */pkgconfig/nuvrbaturntable.pc) echo Development ;;
    bin/nuvhost | share/man/man1/nuvhost.1.gz | share/applications/nuvhost.desktop) echo Application ;;
    share/icons/hicolor/*/apps/nuvhost.png | share/mime/packages/nuvhost.xml) echo Application ;;
    *) echo none ;;
  esac
}

rm -rf "$work"
mkdir -p "$work"

# Each install component alone.
for part in Runtime Development Application; do
  "$cmake" --install "$build" --prefix "$work/$part" --component "$part" >"$work/$part.log" ||
    fail "cmake --install --component $part failed (see $work/$part.log)"
  [ -d "$work/$part" ] || fail "--component $part installed nothing"
  while IFS= read -r file; do
    [ "$(component_of "$file")" = "$part" ] ||
      fail "--component $part installed $file, which is $(component_of "$file")'s"
  done < <(files "$work/$part")
done
files "$prefix" >"$work/whole.txt"
cat <(files "$work/Runtime") <(files "$work/Development") <(files "$work/Application") |
  LC_ALL=C sort >"$work/parts.txt"
diff "$work/whole.txt" "$work/parts.txt" >"$work/parts.diff" ||
  fail "the three components are not the whole install (< only in the whole, > twice):
$(cat "$work/parts.diff")"
while IFS= read -r file; do
  [ "$(component_of "$file")" != none ] || fail "the install holds $file, which is in no part"
done <"$work/whole.txt"

# Runtime and Development without Application: a host's build on a machine without nuvhost.
for part in Runtime Development; do
  "$cmake" --install "$build" --prefix "$work/libraries" --component "$part" >>"$work/libraries.log"
done

# PREFIX | find_package's arguments after the version | exit status | lines the output holds
# (';' between them; '!' first: a line it must not hold).
pass=0
while IFS='|' read -r where args status expected; do
  [ -n "$where" ] || continue
  case $where in
    whole) root=$prefix ;;
    *) root=$work/$where ;;
  esac
  probe=$work/probe-$pass
  pass=$((pass + 1))
  set +e
  "$cmake" -S "$source/tests/install/find-probe" -B "$probe" -DCMAKE_PREFIX_PATH="$root" \
    "-DFIND_ARGS=$args" >"$probe.out" 2>&1
  got=$?
  set -e
  [ "$got" = "$status" ] ||
    fail "find_package(NUVRbaTurntable 0.2 $args) in $where exited $got, not $status:
$(cat "$probe.out")"
  # CMake wraps a package's reason at spaces: compared as one line.
  tr -s ' \n' '  ' <"$probe.out" >"$probe.flat"
  IFS=';' read -ra lines <<<"$expected"
  for line in "${lines[@]}"; do
    case $line in
      '!'*) ! grep -qF -- "${line#!}" "$probe.flat" ||
        fail "find_package(NUVRbaTurntable 0.2 $args) in $where says '${line#!}':
$(cat "$probe.out")" ;;
      *) grep -qF -- "$line" "$probe.flat" ||
        fail "find_package(NUVRbaTurntable 0.2 $args) in $where does not say '$line':
$(cat "$probe.out")" ;;
    esac
  done
done <<EOF_CASES
whole|REQUIRED|0|probe: found 1, targets: host HostPlatform module nuvhost
whole|REQUIRED COMPONENTS host HostPlatform module nuvhost|0|targets: host HostPlatform module nuvhost;probe: nuvhost found TRUE
whole|REQUIRED COMPONENTS module|0|targets: host HostPlatform module;probe: module found TRUE;probe: module MODULE_LIBRARY in the modules folder NUVRbaTurntable_MODULE_DIR
whole|REQUIRED COMPONENTS host bogus|1|NUVRbaTurntable: unknown component bogus
whole|REQUIRED COMPONENTS host OPTIONAL_COMPONENTS bogus|0|NUVRbaTurntable: unknown component bogus;probe: bogus found FALSE;targets: host
whole|REQUIRED COMPONENTS host OPTIONAL_COMPONENTS bogus QUIET|0|!unknown component;probe: bogus found FALSE
libraries|REQUIRED|0|targets: host HostPlatform module;!not installed
libraries|REQUIRED COMPONENTS HostPlatform OPTIONAL_COMPONENTS nuvhost|0|component nuvhost is not installed: $work/libraries/bin/nuvhost is missing (install component Application);probe: nuvhost found FALSE;targets: host HostPlatform
libraries|REQUIRED COMPONENTS HostPlatform nuvhost|1|component nuvhost is not installed: $work/libraries/bin/nuvhost is missing (install component Application)
Development|REQUIRED COMPONENTS host|0|targets: host;probe: host found TRUE
Development|REQUIRED COMPONENTS module|1|component module is not installed
Development|REQUIRED|1|component HostPlatform is not installed
Runtime|REQUIRED COMPONENTS host|1|Could not find a package configuration file
EOF_CASES
echo "check_components: each part alone, and $pass finds of the package"
