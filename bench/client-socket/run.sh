#!/usr/bin/env bash
# Realtime frame handling of the web client: frames per second against
# JSON.parse of the same frames, and long tasks during a burst over the real
# socket. Builds the client into a private folder with its live origin at a
# simulator on a free port, so that other builds in client/dist are left alone.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

port=$(node scripts/free-port.js)
dist=$(mktemp -d /tmp/quillmere-bench-socket.XXXXXX)
sim_pid=
cleanup() {
  [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$dist"
}
trap cleanup EXIT

echo "client-socket: building the client with live origin http://127.0.0.1:$port"
(cd client && QUILLMERE_LIVE_ORIGIN=http://127.0.0.1:$port npx vite build --outDir "$dist" --emptyOutDir >"$dist.build.log" 2>&1) || {
  cat "$dist.build.log"; rm -f "$dist.build.log"; exit 1
}
rm -f "$dist.build.log"

node platform-sim/server.js --port "$port" --dist "$dist" >/dev/null 2>&1 &
sim_pid=$!
for _ in $(seq 1 100); do
  curl -fs "http://127.0.0.1:$port/__sim/health" >/dev/null 2>&1 && break
  sleep 0.1
done

node "$root/bench/client-socket/bench.mjs" "http://127.0.0.1:$port"
