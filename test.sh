#!/usr/bin/env bash
# Builds Horavant and runs all its tests.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh --test
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
status=0
ctest --test-dir build --output-on-failure -j"$(nproc)" || status=$?
# Where Xvfb is installed but cannot start, the window tests skip (under CI they
# fail): say so last, where it is seen.
skipped=$(grep -c "^Xvfb did not start" build/Testing/Temporary/LastTest.log || true)
if [[ -z ${CI:-} ]] && ((skipped > 0)); then
  echo "$skipped window tests skipped: $(grep -m1 "^Xvfb did not start" build/Testing/Temporary/LastTest.log)"
fi
exit "$status"
