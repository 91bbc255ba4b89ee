#!/usr/bin/env bash
# Sign-in benchmark (called by scripts/bench.sh): the production build's code
# fetched before the sign-in form is interactive (Brotli size) and the time to
# that point, against a blank Vite + Vue + Quasar page with one button.
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d)
port=$(node scripts/free-port.js)
floor=$(node scripts/free-port.js)
sim=
cleanup() {
  [[ -n $sim ]] && kill "$sim" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

vite=client/node_modules/.bin/vite
# The client, built into a private folder with its live origin at the simulator.
(cd client && QUILLMERE_LIVE_ORIGIN="http://127.0.0.1:$port" ../$vite build --logLevel warn --outDir "$work/client" --emptyOutDir)
# The floor, built with the same toolchain (its imports resolve through a link to the client's packages).
cp -r bench/client/floor "$work/floor-src"
ln -s "$PWD/client/node_modules" "$work/floor-src/node_modules"
FLOOR_OUT="$work/floor" $vite build --config "$work/floor-src/vite.config.mjs"

node platform-sim/server.js --port "$port" --dist "$work/client" >/dev/null 2>&1 &
sim=$!
for _ in $(seq 1 50); do
  curl -fs "http://127.0.0.1:$port/__sim/health" >/dev/null && break
  sleep 0.2
done
node bench/client/bench.mjs "$work/client" "http://127.0.0.1:$port" "$work/floor" "$floor"
