#!/usr/bin/env bash
# Starts the platform simulator and the desktop program pointed at it.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8787}

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "make run: no display (DISPLAY and WAYLAND_DISPLAY are unset), so the window cannot open."
  echo "Run it under a virtual X server instead:"
  echo "    xvfb-run -a make run"
  exit 1
fi

node platform-sim/server.js --port "$port" &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  curl -fsS "http://127.0.0.1:$port/__sim/health" >/dev/null 2>&1 && break
  sleep 0.1
done
echo "make run: platform simulator on http://127.0.0.1:$port (demo users in platform-sim/README.md)"
./build/quillmere
