#!/usr/bin/env bash
# Remakes the committed pictures in tests/golden from what the program draws now:
# the tests that compare with them write them instead (HV_UPDATE_GOLDEN=1).
# Usage: scripts/update-golden.sh [build folder]   (default: build)
# Look at every changed picture before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake --build "$build" --target horavant_tests -j8
HV_UPDATE_GOLDEN=1 "$build/tests/horavant_tests" --gtest_brief=1 --gtest_filter='MenuBarTest.*:AlertTest.*'
git status --short tests/golden
