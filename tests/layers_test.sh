#!/usr/bin/env bash
# The layer check against a copy of the tree: clean it passes; with one forbidden
# include planted for each of its rules it fails and names the file.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
mkdir -p "$copy/scripts"
cp -r "$source_dir/src" "$source_dir/tools" "$copy/"
cp "$source_dir/scripts/check-layers.sh" "$copy/scripts/"
check="$copy/scripts/check-layers.sh"

if ! out=$("$check" 2>&1); then
  echo "the clean tree fails the check:" >&2
  echo "$out" >&2
  exit 1
fi

failures=0
# file, then the line planted in it.
while IFS='|' read -r file line; do
  [[ -z $file ]] && continue
  cp "$copy/$file" "$copy/$file.orig"
  echo "$line" >>"$copy/$file"
  if out=$("$check" 2>&1); then
    echo "not caught: $line in $file" >&2
    failures=$((failures + 1))
  elif ! grep -q "$file" <<<"$out"; then
    echo "caught, but not named: $line in $file; the check said: $out" >&2
    failures=$((failures + 1))
  fi
  mv "$copy/$file.orig" "$copy/$file"
done <<'EOF'
src/seam/framebuffer.cpp|#include "machine/machine.hpp"
src/machine/screen.cpp|#include "runtime/text.hpp"
src/machine/machine.hpp|#include "host/scaler.hpp"
src/runtime/text.cpp|#include "ui/ui.hpp"
src/ui/panel.cpp|#include "clock/dial.hpp"
src/clock/dial.cpp|#include "machine/draw_parts.hpp"
src/title/title_screen.cpp|#include "runtime/item_data.hpp"
src/frame/menu_text.cpp|#include "machine/tick_clock.hpp"
src/clock/dial.cpp|#include "title/title_screen.hpp"
src/title/title_screen.cpp|#include "frame/program.hpp"
src/frame/program.cpp|#include "host/sdl/sdl_host.hpp"
src/host/scaler.cpp|#include "host/sdl/sdl_window.hpp"
src/host/letterbox.cpp|#include "machine/machine.hpp"
src/host/sdl/sdl_keys.cpp|#include "host/web/web_host.hpp"
src/host/sdl/sdl_window.cpp|#include "machine/screen.hpp"
src/host/sim/sim_host.cpp|#include "host/sdl/sdl_host.hpp"
src/host/web/web_keys.cpp|#include "host/sdl/sdl_host.hpp"
tools/sim_script.cpp|#include "host/sdl/sdl_host.hpp"
tools/horavant_sim_main.cpp|#include "host/web/web_host.hpp"
src/host/letterbox.cpp|#include <SDL.h>
src/machine/ticks.cpp|#include <X11/Xlib.h>
src/host/sdl/sdl_host.cpp|#include <emscripten.h>
src/host/sdl/sdl_window.cpp|#include <X11/Xlib.h>
src/host/sdl/sdl_host.cpp|#include <SDL_syswm.h>
src/host/sdl/sdl_host.cpp|#include <dbus/dbus.h>
src/host/sdl/sdl_audio_open.cpp|#include <sched.h>
src/host/sdl/sdl_window.cpp|#include <wayland-client.h>
src/host/posix/trace.cpp|#include <SDL.h>
src/host/posix/clock.cpp|#include "host/sdl/sdl_host.hpp"
src/host/sdl/x11/x11_bands.cpp|#include "host/sdl/sdl_window.hpp"
src/host/sdl/x11/x11_bands.cpp|#include <wayland-client-protocol.h>
src/host/sdl/wayland/wl_shm_show.cpp|#include "host/sdl/sdl_window.hpp"
EOF

# A folder without a rule.
mkdir "$copy/src/extra"
echo '#include "seam/geometry.hpp"' >"$copy/src/extra/extra.cpp"
if "$check" >/dev/null 2>&1; then
  echo "not caught: a folder without a rule" >&2
  failures=$((failures + 1))
fi

((failures == 0)) && echo "layers: every planted include was caught"
exit $((failures > 0))
