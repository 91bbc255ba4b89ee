#!/usr/bin/env bash
# Journal benchmark (called by scripts/bench.sh): opening a journal of 1 000
# Markdown notes, and a search keystroke, against a bare Vue list of the same
# notes as plain text.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/journal/bench.mjs
