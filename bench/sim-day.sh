#!/usr/bin/env bash
# Times horavant-sim over 24 virtual hours of the running clock, every option on.
# Target: at most 20 s of real time.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x build/horavant-sim ]] || { cmake -S . -B build >/dev/null && cmake --build build -j"$(nproc)" --target horavant-sim; }
script=$(mktemp --suffix=.hvs)
trap 'rm -f "$script"' EXIT
cat >"$script" <<'SCRIPT'
0.5 key a
12.0 key F1
12.1 key Right
12.2 key Enter
12.5 key F1
12.6 key Right
12.7 key Down
12.8 key Enter
13.0 key F1
13.1 key Right
13.2 key Right
13.3 key Enter
13.5 key F1
13.6 key Right
13.7 key Right
13.8 key Down
13.9 key Enter
15.0 key F1
15.1 key Enter
86423 end
SCRIPT
start=$(date +%s%N)
build/horavant-sim --start "2000-01-01 00:00:00" "$script"
end=$(date +%s%N)
ms=$(( (end - start) / 1000000 ))
printf 'horavant-sim: 24 virtual hours of the clock in %d.%03d s (target <= 20 s)\n' $((ms / 1000)) $((ms % 1000))
(( ms <= 20000 ))
