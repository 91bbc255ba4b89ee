#!/usr/bin/env bash
# Fault-injection soak at full size (called by scripts/bench.sh): the chat
# fault test with QM_BENCH_FAULT_SEQUENCES (default 200) random sequences of
# replies, outages, reloads and socket drops, instead of the seeded sample that
# `make test` runs. Builds the client into a private folder pointed at a
# simulator on a free port (client/dist is left alone). Prints the test's own
# report: the seed, the sequence count and the outcome.
set -euo pipefail
cd "$(dirname "$0")/../.."
port=$(node scripts/free-port.js)
dist=$(mktemp -d)
trap 'rm -rf "$dist"' EXIT
(cd client && QUILLMERE_LIVE_ORIGIN="http://127.0.0.1:$port" npx vite build --outDir "$dist" --emptyOutDir >/dev/null 2>&1)
cd client
start=$(date +%s)
QUILLMERE_SIM_PORT=$port QUILLMERE_BUNDLE_PORT=$(node ../scripts/free-port.js) QUILLMERE_LIVE_ORIGIN="http://127.0.0.1:$port" \
  QUILLMERE_CLIENT_DIST="$dist" QUILLMERE_FAULT_SEQUENCES="${QM_BENCH_FAULT_SEQUENCES:-200}" \
  npx playwright test tests/e2e/chat-faults.spec.ts --project=live --reporter=list
echo "fault soak: $(( $(date +%s) - start )) s"
