#!/usr/bin/env bash
# Times horavant-sim over 72 virtual hours of the running clock with its options off
# (target: at most 1 s of real time) and over 24 hours with every option on, set
# through the menu as a user would. Medians of three runs.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x build/horavant-sim ]] || { cmake -S . -B build >/dev/null && cmake --build build -j"$(nproc)" --target horavant-sim; }
plain=$(mktemp --suffix=.hvs)
options=$(mktemp --suffix=.hvs)
trap 'rm -f "$plain" "$options"' EXIT
echo "259200 end" >"$plain"
cat >"$options" <<'SCRIPT'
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
# Prints the median of three runs' milliseconds.
median_ms() {
  local times=()
  for _ in 1 2 3; do
    local start end
    start=$(date +%s%N)
    build/horavant-sim --start "2000-01-01 00:00:00" "$@"
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 2p
}
seconds() { printf '%d.%03d s' $(($1 / 1000)) $(($1 % 1000)); }
plain_ms=$(median_ms --clock "$plain")
options_ms=$(median_ms "$options")
echo "horavant-sim: 72 virtual hours of the clock, options off, in $(seconds "$plain_ms") (target <= 1 s)"
echo "horavant-sim: 24 virtual hours, every option on, in $(seconds "$options_ms")"
(( plain_ms <= 1000 ))
