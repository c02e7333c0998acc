#!/usr/bin/env bash
# Builds Horavant and starts the clock.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target horavant
exec build/horavant "$@"
