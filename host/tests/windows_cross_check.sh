#!/usr/bin/env bash
# Cross-compiles the Windows-only units (the registry runner, environment and
# executable path, the version resource) with the portable auto-start core,
# as a GUI-subsystem program, using Debian's mingw-w64. Exit 77 (skipped)
# when the cross compiler is not installed.
#   windows_cross_check.sh <host source dir> <generated include dir> <work dir>
set -euo pipefail
src=$1 generated=$2 work=$3
cxx=$(command -v x86_64-w64-mingw32-g++-posix || command -v x86_64-w64-mingw32-g++ || true)
windres=$(command -v x86_64-w64-mingw32-windres || true)
if [[ -z $cxx || -z $windres ]]; then
  echo "mingw-w64 is not installed; skipping"
  exit 77
fi
mkdir -p "$work"
flags=(-std=c++20 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror
       -DUNICODE -D_UNICODE -I"$src/src" -I"$generated")
"$windres" "$src/src/platform/windows/quillmere.rc" -O coff -o "$work/quillmere.res"
"$cxx" "${flags[@]}" -mwindows -static -o "$work/quillmere-autostart.exe" \
  "$src/tests/windows_autostart_main.cpp" \
  "$src/src/platform/windows/windows_system.cpp" \
  "$src/src/core/autostart.cpp" \
  "$work/quillmere.res"
echo "built $work/quillmere-autostart.exe"
