#!/usr/bin/env bash
# Checks that includes run downward only: each folder may include its own files and
# those of the layers below it, SDL only in the window host.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  [seam]="seam"
  [machine]="machine seam"
  [runtime]="runtime machine seam"
  [ui]="ui runtime machine seam"
  [host]="host seam"
  [frame]="frame title clock ui runtime machine seam"
  [title]="title clock ui runtime machine seam"
  [clock]="clock ui runtime machine seam"
)
status=0
for layer in "${!allowed[@]}"; do
  while IFS=: read -r file _ include; do
    target=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$include")
    ok=0
    # The entry points choose their host.
    [[ $file == src/frame/*_main.cpp && $target == host/* ]] && ok=1
    for prefix in ${allowed[$layer]}; do
      [[ "$target" == "$prefix" || "$target" == "$prefix"/* ]] && ok=1
    done
    if ((ok == 0)); then
      echo "$file includes $target, which is not below ${layer}" >&2
      status=1
    fi
  done < <(grep -rn '#include "' "src/$layer" || true)
done
# Only the entry point names a concrete host.
if grep -rln '#include "host/\(sdl\|sim\|web\)/' src/frame src/title src/clock | grep -v 'src/frame/horavant_main.cpp\|src/frame/.*_main.cpp'; then
  echo "the program names a concrete host outside its entry point" >&2
  status=1
fi
if grep -rln '#include <SDL' src tools | grep -v '^src/host/sdl/'; then
  echo "SDL headers outside src/host/sdl" >&2
  status=1
fi
((status == 0)) && echo "layers: every include runs downward"
exit $status
