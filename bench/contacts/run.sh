#!/usr/bin/env bash
# Contacts benchmark (called by scripts/bench.sh): 50 000 contacts on the CRM
# page against a floor page holding only the same data grid. Builds the client
# and the floor into private folders (client/dist is left alone). To reuse a
# client build, set QM_BENCH_DIST to its folder and QM_BENCH_SIM_PORT to the
# port it points at.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
floor_port=$(node scripts/free-port.js)
floor_src=client/.bench-contacts-floor
floor_dist=$(mktemp -d)
if [[ -n ${QM_BENCH_DIST:-} ]]; then
  dist=$QM_BENCH_DIST
  port=${QM_BENCH_SIM_PORT:?QM_BENCH_DIST needs QM_BENCH_SIM_PORT, the port that build points at}
  own_dist=
else
  port=$(node scripts/free-port.js)
  dist=$(mktemp -d)
  own_dist=$dist
  (cd client && QUILLMERE_LIVE_ORIGIN="http://127.0.0.1:$port" npx vite build --outDir "$dist" --emptyOutDir >/dev/null 2>&1)
fi
cleanup() {
  kill "${sim:-}" 2>/dev/null || true
  rm -rf "$floor_src" "$floor_dist" ${own_dist:+"$own_dist"}
}
trap cleanup EXIT
# The floor is built from inside client/ so it resolves the client's modules and settings.
rm -rf "$floor_src"
cp -r bench/contacts/floor "$floor_src"
(cd client && npx vite build .bench-contacts-floor --config vite.config.ts --outDir "$floor_dist" --emptyOutDir >/dev/null 2>&1)
node platform-sim/server.js --port "$port" --dist "$dist" >/dev/null 2>&1 &
sim=$!
for _ in $(seq 1 50); do
  curl -fs "http://127.0.0.1:$port/__sim/health" >/dev/null && break
  sleep 0.2
done
node "$root/bench/contacts/bench.mjs" "http://127.0.0.1:$port" "$floor_port" "$floor_dist"
