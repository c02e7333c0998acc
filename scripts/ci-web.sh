#!/usr/bin/env bash
# CI: the page built as scripts/web.sh builds it on a fresh machine, then its
# end-to-end test in Debian's headless Chromium against horavant-sim.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if [[ $(id -u) -eq 0 ]] && ! dpkg-query -W -f='${Status}' chromium 2>/dev/null | grep -q "install ok installed"; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends chromium
fi
scripts/web.sh
cmake --build build -j"$(($(nproc) > 8 ? 8 : $(nproc)))" --target horavant-sim >/dev/null
python3 tests/web/web_e2e.py --page build-web --sim build/horavant-sim --keep build/web-e2e
