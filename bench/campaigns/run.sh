#!/usr/bin/env bash
# Campaign time-zone benchmark (called by scripts/bench.sh): the audience
# breakdown over 50 000 contacts against a plain area-code loop, and the
# time-zone dialog's recomputation against the breakdown alone.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/campaigns/bench.mjs
