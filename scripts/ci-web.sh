#!/usr/bin/env bash
# CI: the page built as scripts/web.sh builds it on a fresh machine, then its
# end-to-end test against horavant-sim in Debian's headless Chromium, Firefox ESR
# and WebKit (MiniBrowser through WebKitWebDriver, on an Xvfb of its own).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
missing=()
for p in chromium firefox-esr webkit2gtk-driver xvfb pulseaudio; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [[ $(id -u) -eq 0 ]] && ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
scripts/web.sh
cmake --build build -j"$(($(nproc) > 8 ? 8 : $(nproc)))" --target horavant-sim >/dev/null
python3 tests/web/web_e2e.py --page build-web --sim build/horavant-sim --keep build/web-e2e
