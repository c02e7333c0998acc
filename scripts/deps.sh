#!/usr/bin/env bash
# Installs the Debian packages that building (and, with --test, testing) needs.
# As root it runs apt-get; as a user it prints the command to run.
set -euo pipefail
packages=(cmake make g++ pkg-config libsdl2-dev libx11-dev libx11-xcb-dev libxss-dev libxcursor-dev libwayland-dev libdbus-1-dev libpng-dev zlib1g-dev libgtest-dev console-data)
if [[ "${1:-}" == "--test" ]]; then
  packages+=(xvfb xdotool x11-apps x11-utils iproute2 imagemagick sox desktop-file-utils man-db cppcheck clang)
  # The package and its checks; a window manager for the full-screen test.
  packages+=(dpkg-dev file lintian appstream openbox faketime pulseaudio pulseaudio-utils dbus-daemon)
  # A Wayland compositor without X, its screenshots and keys; Mesa's EGL for SDL's own surface there.
  packages+=(sway grim wtype libegl-mesa0)
  # XWayland, where the program goes on a seat without a keyboard.
  packages+=(xwayland)
  # Two monitors on X11 (Xvfb offers SDL one): the X.Org server's dummy driver and xrandr.
  packages+=(xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils)
  # The page's test in Firefox (its own WebDriver BiDi agent) and WebKit (MiniBrowser by WebKitWebDriver).
  packages+=(firefox-esr webkit2gtk-driver)
  # The page bench's brotli sizes.
  packages+=(brotli)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0
if [[ $(id -u) -eq 0 ]]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Run this first:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
