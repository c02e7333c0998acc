#!/usr/bin/env bash
# CPU, memory, threads and wake-ups of the window host under Xvfb: the placeholder
# program waiting for a key (an idle polling loop), the clock's once-per-second
# redraw, and how late pauses end. Usage: bench/sdl_idle.sh [build-dir] [seconds]
set -euo pipefail
build=${1:-build}
seconds=${2:-10}
hz=$(getconf CLK_TCK)

exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
xvfb=$!
read -r number <&3
export DISPLAY=:$number SDL_AUDIODRIVER=dummy
trap 'kill $xvfb 2>/dev/null' EXIT

# Voluntary context switches of all threads alive now: how often the process wakes.
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n}'; }

# Prints CPU per cent, resident memory, threads and voluntary context switches per
# second of a process over the measuring time.
measure() {
  local name=$1 pid=$2
  sleep 1  # past the start-up
  read -r -a a < "/proc/$pid/stat"
  local cs0; cs0=$(switches "$pid")
  sleep "$seconds"
  read -r -a b < "/proc/$pid/stat"
  local cs1; cs1=$(switches "$pid")
  local ticks=$(( (b[13] + b[14]) - (a[13] + a[14]) ))
  local rss; rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
  local threads; threads=$(awk '/^Threads/ {print $2}' "/proc/$pid/status")
  awk -v n="$name" -v t="$ticks" -v hz="$hz" -v s="$seconds" -v rss="$rss" -v th="$threads" -v cs=$((cs1 - cs0)) \
    'BEGIN { printf "%-28s CPU %5.2f %%  RSS %6.1f MB  threads %d  wake-ups %5.1f/s\n", n, 100 * t / hz / s, rss / 1024, th, cs / s }'
}

"$build/horavant" & pid=$!
measure "waiting for a key" $pid
kill $pid; wait $pid 2>/dev/null || true

"$build/tests/hv_sdl_probe" redraw > /dev/null & pid=$!
measure "print, pause 18 ticks" $pid
kill $pid; wait $pid 2>/dev/null || true

"$build/tests/hv_sdl_probe" redraw tick > /dev/null & pid=$!
measure "the same, tick tone every 5 s" $pid
kill $pid; wait $pid 2>/dev/null || true

echo "pauses of 1 tick, windowless:   $("$build/tests/hv_sdl_probe" pause)"
echo "pauses of 1 tick, with window:  $("$build/tests/hv_sdl_probe" pause window)"
