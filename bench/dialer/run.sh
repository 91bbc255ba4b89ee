#!/usr/bin/env bash
# Dial pad benchmark (called by scripts/bench.sh): the pad's first opening, its
# code loaded on demand, until the number field has the focus, against a bare
# Quasar dialog with the same twelve keys loaded the same way.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/dialer/bench.mjs
