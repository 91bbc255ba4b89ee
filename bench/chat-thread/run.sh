#!/usr/bin/env bash
# Conversation-thread benchmark (called by scripts/bench.sh): opening a
# conversation of 5 000 messages in the client's thread against a bare Vue
# list of the same messages. Both pages are built with the client's toolchain.
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
port=$(node scripts/free-port.js)
cp -r bench/chat-thread/app "$work/app"
# The pages' own imports resolve through a link to the client's packages.
ln -s "$PWD/client/node_modules" "$work/app/node_modules"
QM_CLIENT_DIR="$PWD/client" QM_BENCH_OUT="$work/pages" client/node_modules/.bin/vite build --config "$work/app/vite.config.mjs" >/dev/null
node bench/chat-thread/bench.mjs "$work/pages" "$port"
