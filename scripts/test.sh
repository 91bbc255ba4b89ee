#!/usr/bin/env bash
# Builds a test build (live origin = the platform simulator on a free port)
# and runs every suite; ends with one line "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
results=$root/build/test-results
mkdir -p "$results"

port=$(node scripts/free-port.js)
export QUILLMERE_SIM_PORT=$port
export QUILLMERE_BUNDLE_PORT=$(node scripts/free-port.js)
export QUILLMERE_LIVE_ORIGIN=http://127.0.0.1:$port
# The dialer reaches no carrier from here: test builds carry its stand-in carrier.
export QUILLMERE_FAKE_CARRIER=1
echo "test: building with live origin $QUILLMERE_LIVE_ORIGIN"
if ! make --no-print-directory build >"$results/build.log" 2>&1; then
  cat "$results/build.log"
  echo "0 passed, 1 failed"
  exit 1
fi

passed=0
failed=0
add() { passed=$((passed + $1)); failed=$((failed + $2)); echo "test: $3: $1 passed, $2 failed"; }

# 1. Type check of the client.
if (cd client && npx vue-tsc --noEmit -p tsconfig.json) >"$results/typecheck.log" 2>&1; then
  add 1 0 "vue-tsc"
else
  cat "$results/typecheck.log"; add 0 1 "vue-tsc"
fi

# 2. Client unit tests.
(cd client && npx vitest run --reporter=default --reporter=json --outputFile="$results/vitest.json") \
  >"$results/vitest.log" 2>&1
vt_rc=$?
read -r p f < <(node -e '
  try { const r = require(process.argv[1]); console.log(r.numPassedTests, r.numFailedTests + (r.numRuntimeErrorTestSuites || 0)); }
  catch { console.log(0, 1); }' "$results/vitest.json")
((vt_rc != 0 && f == 0)) && f=1
((f)) && tail -60 "$results/vitest.log"
add "$p" "$f" "vitest"

# 2b. The time-zone tables again under a machine zone far from UTC (the first run may be UTC).
(cd client && TZ=Pacific/Auckland npx vitest run campaigns/timezones.test.ts crm/pipeline/cadence.test.ts crm/todo/worklist.test.ts --reporter=default --reporter=json \
  --outputFile="$results/vitest-tz.json") >"$results/vitest-tz.log" 2>&1
vt_rc=$?
read -r p f < <(node -e '
  try { const r = require(process.argv[1]); console.log(r.numPassedTests, r.numFailedTests + (r.numRuntimeErrorTestSuites || 0)); }
  catch { console.log(0, 1); }' "$results/vitest-tz.json")
((vt_rc != 0 && f == 0)) && f=1
((f)) && tail -60 "$results/vitest-tz.log"
add "$p" "$f" "vitest (TZ=Pacific/Auckland)"

# 3. Platform simulator tests.
if [[ -d platform-sim/test ]]; then
  (cd platform-sim && node --test --test-reporter=tap test/) >"$results/sim.log" 2>&1
  sim_rc=$?
  p=$(grep -E '^# pass ' "$results/sim.log" | awk '{print $3}'); p=${p:-0}
  f=$(grep -E '^# fail ' "$results/sim.log" | awk '{print $3}'); f=${f:-1}
  ((sim_rc != 0 && f == 0)) && f=1
  ((f)) && grep -B2 -A20 "^not ok" "$results/sim.log" | head -80
  add "$p" "$f" "platform-sim"
fi

# 4. Host tests (core, sockets, and the desktop end-to-end test under Xvfb).
(cd build && xvfb-run -a -s "-screen 0 1600x1000x24" ctest --output-on-failure --output-junit "$results/ctest.xml") \
  >"$results/ctest.log" 2>&1
ct_rc=$?
total=$(grep -oE 'tests failed out of [0-9]+' "$results/ctest.log" | awk '{print $5}')
f=$(grep -oE '[0-9]+ tests failed out of' "$results/ctest.log" | awk '{print $1}')
total=${total:-0}; f=${f:-1}
((ct_rc != 0 && f == 0)) && f=1
((f)) && grep -A30 -E "\*\*\*Failed|Failure|FAILED" "$results/ctest.log" | head -120
add "$((total - f < 0 ? 0 : total - f))" "$f" "ctest"

# 5. Client end-to-end tests in Debian's Chromium against the simulator.
(cd client && PLAYWRIGHT_JSON_OUTPUT_NAME="$results/playwright.json" npx playwright test --reporter=list,json) \
  >"$results/playwright.log" 2>&1
pw_rc=$?
read -r p f < <(node -e '
  try { const s = require(process.argv[1]).stats; console.log(s.expected + s.flaky, s.unexpected); }
  catch { console.log(0, 1); }' "$results/playwright.json")
((pw_rc != 0 && f == 0)) && f=1
((f)) && tail -80 "$results/playwright.log"
add "$p" "$f" "playwright"

echo "$passed passed, $failed failed"
((failed == 0))
