#!/usr/bin/env bash
# Checks that includes run downward only: the files of each folder include those of
# their own folder and of the folders (or single headers) named for it, nothing else.
# The program (frame, title, clock) sees the layers below through ui/ui.hpp alone. A
# host folder sees the shared host code and the seam, never another host; SDL and X
# stay in the window host, Emscripten in the page's.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  [src/seam]="seam"
  [src/machine]="machine seam"
  [src/runtime]="runtime machine seam"
  [src/ui]="ui runtime machine seam"
  [src/clock]="clock ui/ui.hpp"
  [src/title]="title clock ui/ui.hpp"
  [src/frame]="frame title clock ui/ui.hpp"
  [src/host]="host seam"
  [src/host/posix]="host/posix"
  [src/host/sdl]="host/sdl host/sdl/x11 host/posix host seam"
  [src/host/sdl/x11]="host/sdl/x11 host seam"
  [src/host/sim]="host/sim host seam"
  [src/host/web]="host/web host seam"
  # The tools' own headers sit beside them.
  [tools]=". frame title clock ui runtime machine seam host host/sim"
)
status=0
fail() {
  echo "$1" >&2
  status=1
}

# A new folder gets its place in the layers before it gets files.
while read -r dir; do
  [[ -n ${allowed[$dir]+set} ]] || fail "$dir has no rule in scripts/check-layers.sh"
done < <(find src tools \( -name '*.cpp' -o -name '*.hpp' \) -printf '%h\n' | sort -u)

for dir in "${!allowed[@]}"; do
  for file in "$dir"/*.cpp "$dir"/*.hpp; do
    [[ -e $file ]] || continue
    while read -r target; do
      folder=.
      [[ $target == */* ]] && folder=${target%/*}
      ok=0
      # The entry points choose their host and hand it the screen.
      [[ $file == src/frame/*_main.cpp && ($folder == host || $folder == host/* || $target == machine/machine.hpp) ]] && ok=1
      for a in ${allowed[$dir]}; do
        [[ $folder == "$a" || $target == "$a" ]] && ok=1
      done
      ((ok == 1)) || fail "$file includes $target, which is not below ${dir#src/}"
    done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$file")
  done
done

outside() {  # files that include <$1...> outside the folder $2
  grep -rlE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<$1" src tools | grep -v "^$2/" || true
}
for f in $(outside 'SDL' src/host/sdl) $(outside 'X11/' src/host/sdl); do
  fail "$f includes SDL or X, which only src/host/sdl may"
done
for f in $(outside 'emscripten' src/host/web); do
  fail "$f includes Emscripten, which only src/host/web may"
done
((status == 0)) && echo "layers: every include runs downward"
exit $status
