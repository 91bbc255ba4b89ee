#!/usr/bin/env bash
# Contact import and export benchmarks: export and duplicate scan of 50 000
# contacts (the code bundled with its measuring script and run in Node), then
# choosing a 100 MB CSV in the real import wizard in Chromium.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$here/../../client" && npx rolldown "$here/measure.ts" --format esm --platform node --file "$out/measure.mjs" >/dev/null)
node "$out/measure.mjs"
cd "$here/../.."
node bench/contact-import/intake.mjs
