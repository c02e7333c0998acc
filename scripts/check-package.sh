#!/usr/bin/env bash
# Builds the Debian package (cpack -G DEB) and checks it: its contents, its Depends,
# lintian (no errors), the AppStream data (appstreamcli validate --no-net), the
# desktop entry, the man pages and the icons. Usage: scripts/check-package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[[ -f "$build/CMakeCache.txt" ]] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
rm -f "$build"/horavant_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/horavant_*.deb)
deb=${debs[0]}
[[ ${#debs[@]} -eq 1 && -f "$deb" ]] || { echo "check-package: cpack made no single horavant_*.deb" >&2; exit 1; }

status=0
fail() { echo "check-package: $*" >&2; status=1; }

[[ "$(basename "$deb")" == "horavant_${version}_$(dpkg --print-architecture).deb" ]] ||
  fail "$(basename "$deb") is not named horavant_${version}_$(dpkg --print-architecture).deb"

# Contents: exactly these files, owned by root.
expected=(
  usr/bin/horavant usr/bin/horavant-sim
  usr/share/applications/horavant.desktop
  usr/share/doc/horavant/changelog.gz usr/share/doc/horavant/copyright
  usr/share/man/man1/horavant-sim.1.gz usr/share/man/man1/horavant.1.gz
  usr/share/metainfo/org.horavant.horavant.metainfo.xml
)
for size in 16 24 32 48 64 128 256; do expected+=("usr/share/icons/hicolor/${size}x${size}/apps/horavant.png"); done
# What lets SDL make its Wayland window without EGL, in the builds with Wayland calls of their own.
libexecdir=$(sed -n 's/^CMAKE_INSTALL_LIBEXECDIR:PATH=//p' "$build/CMakeCache.txt")
[[ "$(sed -n 's/^HORAVANT_WAYLAND:BOOL=//p' "$build/CMakeCache.txt")" == ON ]] &&
  expected+=("usr/$libexecdir/horavant/horavant-vulkan-stand-in.so")
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ {sub(/^\.\//, "", $6); print $6}' <<<"$listing" | sort)
want=$(printf '%s\n' "${expected[@]}" | sort)
[[ "$files" == "$want" ]] || fail "the package's files differ from the expected ones:
$(diff <(echo "$want") <(echo "$files") || true)"
awk '$2 != "root/root" {exit 1}' <<<"$listing" || fail "files not owned by root/root"

# Depends: found from the programs' shared libraries.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libsdl2-2.0-0 libpng16-16 libstdc++6; do
  [[ "$depends" == *"$lib ("* ]] || fail "Depends lacks $lib: $depends"
done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
dpkg-deb -x "$deb" "$stage"

# lintian: no errors; anything else it says is shown.
said=$(lintian --fail-on error "$deb" 2>&1) || fail "lintian reports errors"
said=$(grep -v '^running with root privileges' <<<"$said" || true)
[[ -z "$said" ]] || echo "$said"

said=$(appstreamcli validate --no-net "$stage"/usr/share/metainfo/org.horavant.horavant.metainfo.xml 2>&1) ||
  fail "appstreamcli validate: $said"
said=$(appstreamcli validate-tree --no-net "$stage" 2>&1) || fail "appstreamcli validate-tree: $said"

said=$(desktop-file-validate "$stage/usr/share/applications/horavant.desktop" 2>&1) || fail "desktop-file-validate fails"
[[ -z "$said" ]] || fail "desktop-file-validate: $said"
grep -qx 'Exec=horavant --clock --date --digital' "$stage/usr/share/applications/horavant.desktop" ||
  fail "the desktop entry has no action that starts straight into the clock"
grep -qx 'Exec=horavant --clock --frameless --on-top --geometry 320x240' "$stage/usr/share/applications/horavant.desktop" ||
  fail "the desktop entry has no action for a small frameless clock on top"

for page in horavant horavant-sim; do
  file="$stage/usr/share/man/man1/$page.1.gz"
  gzip -t "$file" || fail "$page.1.gz is no gzip file"
  said=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null) || fail "man -l $page.1.gz fails"
  [[ -z "$said" ]] || fail "man -l $page.1.gz: $said"
done

for size in 16 24 32 48 64 128 256; do
  icon="$stage/usr/share/icons/hicolor/${size}x${size}/apps/horavant.png"
  shape=$(identify -format '%m %wx%h' "$icon" 2>&1) || fail "identify cannot read the $size icon: $shape"
  [[ "$shape" == "PNG ${size}x${size}" ]] || fail "the $size icon is $shape"
done

# The packaged programs run (the libraries they need are installed for the build).
out=$("$stage/usr/bin/horavant" --version) || fail "horavant --version fails"
[[ "$out" == "Horavant $version" ]] || fail "horavant --version says: $out"
"$stage/usr/bin/horavant-sim" --help >/dev/null || fail "horavant-sim --help fails"

if ((status == 0)); then
  echo "check-package: $deb is sound"
  echo "Depends: $depends"
  echo "$listing"
fi
exit "$status"
