#!/usr/bin/env bash
# Builds Horavant for the browser into build-web/: index.html, horavant.js,
# horavant.wasm, the icons, the manifest and the service worker, a static page that
# any file server can serve.
#   scripts/web.sh                  builds the page
#   scripts/web.sh --serve [PORT]   builds it, then serves it on http://127.0.0.1:PORT/ (8000)
# The font converter, the icon tool and the page's words run on the build machine: they come from the
# native build in build/ (or HV_NATIVE_BUILD), which is configured here when missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() { echo "usage: scripts/web.sh [--serve [PORT]]" >&2; }
serve=0
port=8000
while (($#)); do
  case "$1" in
    --serve)
      serve=1
      if [[ "${2:-}" =~ ^[0-9]+$ ]]; then port=$2; shift; fi
      shift ;;
    -h|--help) usage; exit 0 ;;
    *) usage; exit 2 ;;
  esac
done

"$root/scripts/deps.sh"
if ! dpkg-query -W -f='${Status}' emscripten 2>/dev/null | grep -q "install ok installed"; then
  if [[ $(id -u) -eq 0 ]]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends emscripten
  else
    echo "Missing packages. Run this first:" >&2
    echo "  sudo apt-get install emscripten" >&2
    exit 1
  fi
fi
# Debian's Emscripten runs its JavaScript tools with node and finds their modules
# (acorn ...) in /usr/share/nodejs; a node of its own earlier on PATH does not look there.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

jobs=$(nproc)
((jobs > 8)) && jobs=8
native=${HV_NATIVE_BUILD:-$root/build}
[[ -f "$native/CMakeCache.txt" ]] || cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$native" -j"$jobs" --target psf2cpp icon_files page_files >/dev/null

out="$root/build-web"
emcmake cmake -S "$root" -B "$out" -DHORAVANT_WEB=ON -DHV_NATIVE_BUILD="$native" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out" -j"$jobs" --target horavant-web
echo "The page: $out/index.html (with horavant.js, horavant.wasm, the icons, the manifest and the service worker)"

if ((serve)); then
  echo "Serving it on http://127.0.0.1:$port/ (Ctrl+C ends)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$out"
fi
