#!/usr/bin/env bash
# Installs into a temporary folder (DESTDIR) and checks what a user gets there: the
# programs, the desktop entry, the icons and the man pages, all without warnings.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
[[ -f "$build/CMakeCache.txt" ]] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" >/dev/null
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
root="$stage$prefix"

status=0
fail() { echo "check-install: $*" >&2; status=1; }

# The programs. The window program exists only where its host is part of the build.
programs=(horavant-sim)
if [[ -x "$build/horavant" ]]; then
  programs+=(horavant)
else
  echo "check-install: horavant is not built here, so not checked"
fi
for p in "${programs[@]}"; do
  [[ -x "$root/bin/$p" ]] || fail "bin/$p is missing"
done
# Hardening, as the build claims it, read from the installed programs themselves.
cet=()
[[ "$(sed -n 's/^HV_CET:INTERNAL=//p' "$build/CMakeCache.txt")" == 1 ]] && cet=(--cet)
installed=()
for p in "${programs[@]}"; do
  [[ -x "$root/bin/$p" ]] && installed+=("$root/bin/$p")
done
if ((${#installed[@]} > 0)); then
  scripts/check-hardening.sh "${cet[@]}" "${installed[@]}" || fail "the programs lack hardening the build claims"
fi

# Found by the window program from its own folder, where it has Wayland calls of its own.
if [[ -x "$root/bin/horavant" && "$(sed -n 's/^HORAVANT_WAYLAND:BOOL=//p' "$build/CMakeCache.txt")" == ON ]]; then
  libexec=$(sed -n 's/^CMAKE_INSTALL_LIBEXECDIR:PATH=//p' "$build/CMakeCache.txt")
  [[ -f "$root/$libexec/horavant/horavant-vulkan-stand-in.so" ]] ||
    fail "$libexec/horavant/horavant-vulkan-stand-in.so is missing"
fi

if [[ -x "$root/bin/horavant-sim" ]]; then
  "$root/bin/horavant-sim" --help >/dev/null || fail "bin/horavant-sim --help fails"
fi

desktop="$root/share/applications/horavant.desktop"
if [[ -f "$desktop" ]]; then
  said=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate fails"
  [[ -z "$said" ]] || fail "desktop-file-validate: $said"
  grep -qx 'Exec=horavant' "$desktop" || fail "the desktop entry does not run horavant"
  grep -qx 'Icon=horavant' "$desktop" || fail "the desktop entry does not name the icon horavant"
else
  fail "share/applications/horavant.desktop is missing"
fi

for size in 16 24 32 48 64 128 256; do
  icon="$root/share/icons/hicolor/${size}x${size}/apps/horavant.png"
  if [[ -f "$icon" ]]; then
    shape=$(identify -format '%m %wx%h %A' "$icon" 2>&1) || fail "identify cannot read the icon: $shape"
    [[ "$shape" =~ ^PNG\ ${size}x${size}\ (Blend|True)$ ]] || fail "the icon is not a ${size}x${size} PNG with transparency: $shape"
  else
    fail "share/icons/hicolor/${size}x${size}/apps/horavant.png is missing"
  fi
done

for page in horavant horavant-sim; do
  file="$root/share/man/man1/$page.1"
  if [[ ! -f "$file" ]]; then
    fail "share/man/man1/$page.1 is missing"
    continue
  fi
  said=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null) || fail "man -l $page.1 fails"
  [[ -z "$said" ]] || fail "man -l $page.1: $said"
  said=$(groff -man -ww -z "$file" 2>&1) || fail "groff fails on $page.1"
  [[ -z "$said" ]] || fail "groff on $page.1: $said"
  MANWIDTH=80 man -l "$file" 2>/dev/null | grep -q '^NAME' || fail "man -l $page.1 shows no NAME section"
done

if ((status == 0)); then
  echo "check-install: installed and checked under $prefix:"
  (cd "$root" && find . -type f | sed 's|^\./|  |' | sort)
fi
exit "$status"
