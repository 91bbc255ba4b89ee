#!/usr/bin/env bash
# Runs every benchmark under bench/ (each folder's run.sh) and prints its figures.
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
for runner in bench/*/run.sh; do
  [[ -f $runner ]] || continue
  echo "== ${runner%/run.sh}"
  bash "$runner" || status=1
done
exit $status
