#!/usr/bin/env bash
# Checks that includes run downward only: the files of each folder include those of
# their own folder and of the folders (or single headers) named for it, nothing else.
# The program (frame, title, clock) sees the layers below through ui/ui.hpp alone. A
# host folder sees the shared host code and the seam, never another host. One API a
# folder: SDL in the window host, Xlib in its x11 folder, Wayland's client library in
# its wayland folder (SDL's window-system handles in these two), the D-Bus
# library and the scheduler's calls in posix, Emscripten in the page's host.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  [src/seam]="seam"
  [src/machine]="machine seam"
  [src/runtime]="runtime machine seam"
  [src/ui]="ui runtime machine seam"
  [src/clock]="clock ui/ui.hpp"
  [src/title]="title clock ui/ui.hpp"
  [src/frame]="frame title clock ui/ui.hpp seam/quoted.hpp"
  [src/host]="host seam"
  [src/host/posix]="host/posix host seam"
  [src/host/sdl]="host/sdl host/sdl/x11 host/sdl/wayland host/posix host seam"
  [src/host/sdl/x11]="host/sdl/x11 host seam"
  [src/host/sdl/wayland]="host/sdl/wayland host seam"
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
confine() {  # the header pattern, its folder, and what it is called in the message
  for f in $(outside "$1" "$2"); do
    fail "$f includes $3, which only $2 may"
  done
}
confine 'SDL' src/host/sdl SDL
# The window-system handles: in the folders that speak to the window system itself.
for f in $(outside 'SDL_syswm' src/host/sdl/x11 | grep -v '^src/host/sdl/wayland/' || true); do
  fail "$f includes SDL's window-system handles, which only src/host/sdl/x11 and src/host/sdl/wayland may"
done
confine 'X11/' src/host/sdl/x11 Xlib
confine 'wayland-' src/host/sdl/wayland "Wayland's client library"
confine 'dbus/' src/host/posix "the D-Bus library"
confine 'sched\.h' src/host/posix "the scheduler's calls"
confine 'emscripten' src/host/web Emscripten
((status == 0)) && echo "layers: every include runs downward"
exit $status
