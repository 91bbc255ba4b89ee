#!/usr/bin/env bash
# Grid benchmark (called by scripts/bench.sh): the client's data grid fed
# 50 000 rows against a bare QVirtualScroll table of the same rows, in one run.
# Builds the benchmark page (bench/grid/page) into a private folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/grid/bench.mjs
