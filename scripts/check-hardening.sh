#!/usr/bin/env bash
# Checks linked programs for the hardening the build claims, from what the programs
# themselves carry: PIE and full RELRO from the ELF headers, the stack protector and
# fortified calls from the C library functions they call, control-flow protection
# from their GNU property note (the loader turns it on from that note only), checked
# containers from the text of an assertion that only -D_GLIBCXX_ASSERTIONS leaves.
# Stack clash protection leaves no such trace: it is read from the compiler's record
# of its options where there is debug information.
# Usage: scripts/check-hardening.sh [--cet] PROGRAM...   (--cet: the build claims it)
set -euo pipefail
cet=0
if [[ "${1:-}" == "--cet" ]]; then
  cet=1
  shift
fi
status=0
fail() { echo "check-hardening: $*" >&2; status=1; }
# (No grep -q behind a pipe: it would end the writer early, which pipefail counts as failure.)
for bin in "$@"; do
  p=$(basename "$bin")
  [[ -x "$bin" ]] || { fail "$bin is missing"; continue; }
  readelf -h "$bin" | grep 'Type:[[:space:]]*DYN' >/dev/null || fail "$p is not position independent"
  readelf -l "$bin" | grep GNU_RELRO >/dev/null || fail "$p has no RELRO segment"
  readelf -d "$bin" | grep BIND_NOW >/dev/null || fail "$p is not linked with -z now"
  symbols=$(readelf --dyn-syms -W "$bin")
  grep -F '__stack_chk_fail' <<<"$symbols" >/dev/null || fail "$p has no stack protector"
  grep -E '__[a-z]+_chk(@|$| )' <<<"$symbols" >/dev/null || fail "$p calls no fortified function"
  features=$(readelf -n "$bin" | sed -n 's/.*x86 feature: //p')
  if ((cet)); then
    [[ "$features" == *IBT* && "$features" == *SHSTK* ]] ||
      fail "$p lacks the IBT and SHSTK property, so control-flow protection is off (${features:-no x86 feature note})"
  else
    echo "check-hardening: $p: control-flow protection is not claimed (the toolchain cannot link it)"
  fi
  producer=$(readelf --debug-dump=info "$bin" 2>/dev/null | grep -m1 DW_AT_producer || true)
  if [[ -n "$producer" ]]; then
    [[ "$producer" == *-fstack-clash-protection* ]] || fail "$p was compiled without -fstack-clash-protection"
  else
    echo "check-hardening: $p has no debug information; stack clash protection not checked"
  fi
  strings "$bin" | grep -F '__n < this->size()' >/dev/null || fail "$p was compiled without -D_GLIBCXX_ASSERTIONS"
done
exit "$status"
