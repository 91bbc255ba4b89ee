#!/usr/bin/env bash
# Host benchmarks (called by scripts/bench.sh): start-up and memory against
# a bare WebKitGTK window showing the same embedded page, and the second
# start's hand-off time. Uses the existing build; builds what is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [[ ! -f build/CMakeCache.txt ]]; then
  make --no-print-directory host >/dev/null
fi
cmake --build build -j2 --target quillmere quillmere_desktop bare_window bench_host >/dev/null
runs=${QM_BENCH_RUNS:-5}
echo "bench/host: live origin $(grep -oP '^QUILLMERE_LIVE_ORIGIN:STRING=\K.*' build/CMakeCache.txt)," \
     "$runs interleaved starts each"
if [[ -n ${DISPLAY:-} ]]; then
  ./build/bench_host build/quillmere build/bare_window "$runs"
else
  xvfb-run -a -s "-screen 0 1600x1000x24" ./build/bench_host build/quillmere build/bare_window "$runs"
fi
