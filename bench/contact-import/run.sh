#!/usr/bin/env bash
# Bundles the export and scan code with the measuring script and runs it in Node.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$here/../../client" && npx rolldown "$here/measure.ts" --format esm --platform node --file "$out/measure.mjs" >/dev/null)
node "$out/measure.mjs"
