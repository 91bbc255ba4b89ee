#!/usr/bin/env bash
# Assistant benchmarks (called by scripts/bench.sh): a streamed answer through
# the assistant panel against a plain text node, and photo compression
# against one decode and one encode.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/assist/bench.mjs
