#!/usr/bin/env bash
# Chat-list benchmark (called by scripts/bench.sh): 10 000 conversations, first
# rows from the local store and live row updates, against a bare Vue list.
# Builds the client into a private folder with its live origin at a simulator
# on a free port (client/dist is left alone). To reuse such a build, set
# QM_BENCH_DIST to its folder and QM_BENCH_SIM_PORT to the port it points at.
set -euo pipefail
cd "$(dirname "$0")/../.."
floor=$(node scripts/free-port.js)
if [[ -n ${QM_BENCH_DIST:-} ]]; then
  dist=$QM_BENCH_DIST
  port=${QM_BENCH_SIM_PORT:?QM_BENCH_DIST needs QM_BENCH_SIM_PORT, the port that build points at}
  cleanup() { :; }
else
  port=$(node scripts/free-port.js)
  dist=$(mktemp -d)
  cleanup() { rm -rf "$dist"; }
  (cd client && QUILLMERE_LIVE_ORIGIN="http://127.0.0.1:$port" npx vite build --outDir "$dist" --emptyOutDir >/dev/null 2>&1)
fi
node platform-sim/server.js --port "$port" --dist "$dist" >/dev/null 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null || true; cleanup' EXIT
for _ in $(seq 1 50); do
  curl -fs "http://127.0.0.1:$port/__sim/health" >/dev/null && break
  sleep 0.2
done
node bench/chat-list/bench.mjs "http://127.0.0.1:$port" "$floor"
