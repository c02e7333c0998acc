#!/usr/bin/env bash
# Builds Horavant and runs all its tests.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh --test
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
# The window tests' desktop slots (tests/CMakeLists.txt): one for each processor this
# run may use, which taskset may make fewer than the build saw.
slots=$(nproc)
((slots >= 2)) || slots=2
printf '{"version": {"major": 1, "minor": 0}, "local": [{"desktop": [{"id": "0", "slots": %d}]}]}\n' "$slots" \
  >build/desktop-slots.json
status=0
ctest --test-dir build --output-on-failure -j"$(nproc)" --resource-spec-file "$PWD/build/desktop-slots.json" || status=$?
# Where Xvfb is installed but cannot start, the window tests skip (under CI they
# fail): say so last, where it is seen.
skipped=$(grep -c "^Xvfb did not start" build/Testing/Temporary/LastTest.log || true)
if [[ -z ${CI:-} ]] && ((skipped > 0)); then
  echo "$skipped window tests skipped: $(grep -m1 "^Xvfb did not start" build/Testing/Temporary/LastTest.log)"
fi
exit "$status"
