#!/usr/bin/env bash
# Chat-list benchmark (called by scripts/bench.sh): 10 000 conversations, first
# rows from the local store and live row updates, against a bare Vue list.
# Builds the client with its live origin at a simulator on a free port.
set -euo pipefail
cd "$(dirname "$0")/../.."
port=$(node scripts/free-port.js)
floor=$(node scripts/free-port.js)
if [[ -z ${QM_BENCH_SKIP_BUILD:-} ]]; then
  QUILLMERE_LIVE_ORIGIN="http://127.0.0.1:$port" make --no-print-directory client >/dev/null
else
  # A build made earlier for this port (QM_BENCH_SIM_PORT) is reused.
  port=${QM_BENCH_SIM_PORT:?QM_BENCH_SKIP_BUILD needs QM_BENCH_SIM_PORT, the port the build points at}
fi
node platform-sim/server.js --port "$port" >/dev/null 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do
  curl -fs "http://127.0.0.1:$port/__sim/health" >/dev/null && break
  sleep 0.2
done
node bench/chat-list/bench.mjs "http://127.0.0.1:$port" "$floor"
