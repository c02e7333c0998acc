#!/usr/bin/env bash
# Fuzzes the horavant-sim script and --start parsers with libFuzzer, under
# AddressSanitizer and UndefinedBehaviorSanitizer.
#   scripts/ci-fuzz.sh [SECONDS]     (default 30)
# Needs clang (Debian: apt-get install clang). A crash leaves its input in
# build-fuzz/ and exits non-zero.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
if ! command -v clang++ >/dev/null; then
  echo "ci-fuzz: clang++ is missing: apt-get install clang" >&2
  exit 1
fi
out="$root/build-fuzz"
# Its own build tree with clang, the parser's library instrumented like the fuzzer.
CXX=clang++ cmake -S "$root" -B "$out" -DHORAVANT_FUZZ=ON -DHORAVANT_SDL=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out" -j"$(nproc)" --target sim_script_fuzz
mkdir -p "$out/corpus"
# The README's screenshot scripts are the seeds; the corpus grows from run to run.
cp "$root"/docs/screenshots/*.hvs "$out/corpus/" 2>/dev/null || true
cd "$out"
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=halt_on_error=1 \
  ./tests/sim_script_fuzz -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=1024 \
  -dict="$root/tests/fuzz/sim_script.dict" -print_final_stats=1 corpus
