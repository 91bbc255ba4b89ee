#!/usr/bin/env bash
# Internal chat benchmark (called by scripts/bench.sh): an injected message
# frame until the sidebar's unread badge and the window title show it, with
# 300 teammates, 100 topics and 10 000 rows, against a bare Vue list of the
# same entries updating one counter.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/internal-chat/bench.mjs
