#!/usr/bin/env bash
# Builds the Debian package from a finished build, unpacks it into a
# temporary root with dpkg-deb and checks what a user's system would get:
# the program through /usr/bin with its module beside it, a valid desktop
# entry, the hicolor icons and dependencies taken from the shared libraries.
# Usage: package_test.sh <build dir> <version>
set -euo pipefail
build=$1
version=$2

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" > "$tmp/cpack.log" 2>&1 \
  || { cat "$tmp/cpack.log" >&2; fail "cpack did not build the package"; }
debs=("$tmp"/out/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one .deb, got: ${debs[*]}"
deb=${debs[0]}

[[ $(dpkg-deb -f "$deb" Package) == quillmere ]] || fail "package name"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "package version"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libbrotli1 libgtk-3-0 libwebkit2gtk-4.1-0 libayatana-appindicator3-1; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

root=$tmp/root
dpkg-deb -x "$deb" "$root"

[[ -L $root/usr/bin/quillmere ]] || fail "/usr/bin/quillmere is not a link"
[[ $(readlink "$root/usr/bin/quillmere") == ../lib/quillmere/quillmere ]] || fail "/usr/bin/quillmere points elsewhere"
[[ -x $root/usr/lib/quillmere/quillmere ]] || fail "program missing"
[[ -f $root/usr/lib/quillmere/quillmere-desktop.so ]] || fail "desktop module missing"

entry=$root/usr/share/applications/io.quillmere.desktop.desktop
[[ -f $entry ]] || fail "desktop entry missing"
desktop-file-validate "$entry" || fail "desktop entry does not validate"
grep -qx 'Exec=quillmere' "$entry" || fail "desktop entry does not start quillmere"
grep -qx 'Icon=io.quillmere.desktop' "$entry" || fail "desktop entry names another icon"

for size in 32 128 256 512; do
  icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/io.quillmere.desktop.png
  [[ -f $icon ]] || fail "icon ${size}x${size} missing"
  file -b "$icon" | grep -q "PNG image data, $size x $size" || fail "icon ${size}x${size} is $(file -b "$icon")"
done

out=$("$root/usr/bin/quillmere" --version)
[[ $out == "Quillmere $version" ]] || fail "--version printed '$out'"

# Without a display the program gets as far as loading its desktop module
# (found beside the real file, not beside the /usr/bin link) and then stops
# because no display can be opened.
set +e
err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u GDK_BACKEND "$root/usr/bin/quillmere" 2>&1 >/dev/null)
rc=$?
set -e
[[ $rc -ne 0 && $err == *"cannot open the display"* ]] || fail "start from the package: exit $rc, '$err'"

echo "package $(basename "$deb") unpacks and runs"
