#!/usr/bin/env bash
# install_and_package.sh BUILD SOURCE WORK CMAKE READELF CXX
#
# cmake --install BUILD into WORK/prefix: the module goes to the modules folder under the
# library folder, without a SONAME; no run path or compiled-in text of the installed files names
# the source or build tree. The example host, built against that prefix with
# find_package(NUVRbaTurntable 0.2), loads the installed module and plays one turn; built again
# with pkg-config and a run path to the prefix's library folder, it runs without
# LD_LIBRARY_PATH. check_components.sh installs each install component alone and finds the
# package's components in this prefix and in partial ones. (tests/debian checks the Debian
# packages.)
set -euo pipefail
# After a pipe, grep -c >/dev/null rather than grep -q: -q ends at its first match, and
# pipefail takes the writer's broken pipe for a failure.
build=$1 source=$2 work=$3 cmake=$4 readelf=$5 cxx=$6

fail() {
  echo "install_and_package: $*" >&2
  exit 1
}
expect_line() {  # FILE LINE
  grep -qxF -- "$2" "$1" || fail "$1 lacks the line '$2'; it holds:$(printf '\n%s' "$(cat "$1")")"
}

rm -rf "$work"
mkdir -p "$work"

# The installed package, used by a host application's own build.
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" ||
  fail "cmake --install failed (see $work/install.log)"
for file in bin/nuvhost include/NUVRbaTurntable/host/NUVIMavletPlayerCusto.h \
  share/NUVRbaTurntable/resources/NUVRbaTurntableWidget.sypstyle share/man/man1/nuvhost.1.gz \
  share/applications/nuvhost.desktop share/icons/hicolor/64x64/apps/nuvhost.png; do
  [ -e "$prefix/$file" ] || fail "the install lacks $file"
done
# The manual page goes compressed (gzip -9n), and nothing of it uncompressed.
[ ! -e "$prefix/share/man/man1/nuvhost.1" ] || fail "the install holds an uncompressed share/man/man1/nuvhost.1"
gzip -dc "$prefix/share/man/man1/nuvhost.1.gz" | grep -c '^\.TH NUVHOST "1"' >/dev/null ||
  fail "share/man/man1/nuvhost.1.gz is not a gzipped manual page of section 1"
libdir=$(dirname "$(find "$prefix" -name 'libHostPlatform.so' | head -n 1)")
# The module: in the modules folder, never in the library folder the loader and the linker
# search; a loadable module, without a SONAME or versioned names.
moduledir=$libdir/NUVRbaTurntable/modules
module=$moduledir/libNUVRbaTurntable.so
[ -f "$module" ] || fail "the install lacks the module ${module#"$prefix"/}"
stray=$(cd "$prefix" && find . -name 'libNUVRbaTurntable.so*' ! -path "./${module#"$prefix"/}")
[ -z "$stray" ] || fail "the install holds the module's name elsewhere: $stray"
! "$readelf" -d "$module" | grep -c '(SONAME)' >/dev/null ||
  fail "the module has a SONAME: $("$readelf" -d "$module" | grep '(SONAME)')"
"$readelf" -d "$module" | grep -cF "(NEEDED)             Shared library: [libHostPlatform.so.0.2]" >/dev/null ||
  fail "the module does not need libHostPlatform.so.0.2"
PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --exists 'nuvrbaturntable >= 0.2' ||
  fail "pkg-config does not find nuvrbaturntable 0.2 in $libdir/pkgconfig"
[ "$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --variable=moduledir nuvrbaturntable)" -ef "$moduledir" ] ||
  fail "pkg-config's moduledir is not $moduledir"
# Installed, nothing names the tree it was built from.
while IFS= read -r file; do
  if "$readelf" -d "$file" 2>/dev/null | grep -E 'RPATH|RUNPATH' | grep -cF -e "$source" -e "$build" >/dev/null; then
    fail "${file#"$prefix"}: its run path names the build: $("$readelf" -d "$file" | grep -E 'RPATH|RUNPATH')"
  fi
  if "$readelf" -p .rodata "$file" 2>/dev/null | grep -cF -e "$source" -e "$build" >/dev/null; then
    fail "${file#"$prefix"}: a compiled-in text names $source"
  fi
done < <(find "$prefix" -type f \( -name '*.so*' -o -path '*/bin/*' \))

"$cmake" -S "$source/examples/minimal-host" -B "$work/example" -DCMAKE_PREFIX_PATH="$prefix" \
  >"$work/example-configure.log" 2>&1 || fail "the example does not configure (see $work/example-configure.log)"
"$cmake" --build "$work/example" >"$work/example-build.log" 2>&1 ||
  fail "the example does not build (see $work/example-build.log)"
# The same host built the way docs/hosting.md shows for pkg-config: the prefix is outside the
# loader's path, so the run path to its library folder is what finds the platform library.
pc_libdir=$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --variable=libdir nuvrbaturntable)
# shellcheck disable=SC2046 # pkg-config's flags are words
"$cxx" -std=c++20 -o "$work/example-pc" "$source"/examples/minimal-host/*.cpp \
  $(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs nuvrbaturntable) \
  -Wl,-rpath,"$pc_libdir" -ldl >"$work/example-pc-build.log" 2>&1 ||
  fail "the example does not build with pkg-config (see $work/example-pc-build.log)"
for example in example/minimal-host example-pc; do
  out=$work/$(basename "$example").out
  rm -rf "$work/example-settings"
  mkdir -p "$work/example-settings"
  env -u NUV_MODULE_PATH -u NUV_RESOURCE_PATH -u LD_LIBRARY_PATH \
    NUV_SETTINGS_DIR="$work/example-settings" "$work/$example" >"$out" 2>&1 ||
    fail "the example ($example) failed: $(cat "$out")"
  expect_line "$out" "module: $module"
  expect_line "$out" "play support: Rendering_PlayerCusto drives it"
  expect_line "$out" "player: state 3 (playing forward)"
  expect_line "$out" "player: index 100"
  expect_line "$out" "turn ended at 10.030 s on the virtual clock"
  expect_line "$out" "final: origin 0.000 -10.000 0.000, sight 0.000 1.000 0.000, up 0.000 0.000 1.000"
  [ "$(tail -n 3 "$out" | head -n 1)" = "player: state 2 (stopped)" ] ||
    fail "the turn of $example did not end stopped: $(cat "$out")"
  [ -s "$work/example-settings/RenderingOptionsSettings.toml" ] ||
    fail "Clear did not save the turntable's settings ($example)"
done

"$source/tests/install/check_components.sh" "$build" "$source" "$prefix" "$work/components" "$cmake"

echo "install_and_package: the example ran from the installed files alone"
