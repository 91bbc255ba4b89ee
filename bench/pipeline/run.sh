#!/usr/bin/env bash
# 10 000 pipeline contacts on the lead board against a bare Vue list of the same leads, in one run.
# Builds the benchmark page (bench/pipeline/page) into a private folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/pipeline/bench.mjs
