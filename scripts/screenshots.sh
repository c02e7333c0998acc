#!/usr/bin/env bash
# Makes the README's screenshots: runs each docs/screenshots/NAME.hvs in horavant-sim
# with that folder as the working directory, so that its shots land beside it.
#   scripts/screenshots.sh                 builds horavant-sim if needed, rewrites the PNGs
#   scripts/screenshots.sh --sim PROGRAM --out DIR
#                                          uses that horavant-sim and writes the PNGs to DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shots="$root/docs/screenshots"
out="$shots"
sim=""
while (($#)); do
  case "$1" in
    --sim) sim="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    *) echo "usage: scripts/screenshots.sh [--sim PROGRAM] [--out DIR]" >&2; exit 2 ;;
  esac
done
if [[ -z "$sim" ]]; then
  [[ -f "$root/build/CMakeCache.txt" ]] || cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$root/build" -j"$(nproc)" --target horavant-sim >/dev/null
  sim="$root/build/horavant-sim"
fi
sim=$(realpath "$sim")
mkdir -p "$out"

# Every picture from the same moment, so that the clock always shows the same time.
start="2024-05-17 10:09:00"
for script in "$shots"/*.hvs; do
  (cd "$out" && "$sim" --start "$start" "$script")
done
