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
mkdir -p "$out/corpus"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I "$root/src" -I "$root/tools" \
  "$root/tests/fuzz/sim_script_fuzz.cpp" "$root/tools/sim_script.cpp" "$root/src/frame/quoted.cpp" "$root/src/seam/pc_keys.cpp" \
  -o "$out/sim_script_fuzz"
# The README's screenshot scripts are the seeds; the corpus grows from run to run.
cp "$root"/docs/screenshots/*.hvs "$out/corpus/" 2>/dev/null || true
cd "$out"
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=halt_on_error=1 \
  ./sim_script_fuzz -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=1024 \
  -dict="$root/tests/fuzz/sim_script.dict" -print_final_stats=1 corpus
