#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when
# some are missing and we may (root, or passwordless sudo).
set -euo pipefail

PACKAGES=(
  cmake g++ make pkg-config git
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsndfile1-dev libstb-dev
  libfluidsynth-dev fluid-soundfont-gm libebur128-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev nlohmann-json3-dev
  xvfb xauth xdotool x11-utils imagemagick sox file jq
  clang libclang-rt-14-dev
  emscripten fonttools python3-brotli chromium librsvg2-bin
)
# Node.js and npm for the web build's server and browser tests: Debian's,
# unless a node is already there (some machines bring their own, with npm).
if ! command -v node >/dev/null 2>&1; then PACKAGES+=(nodejs npm); fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  SUDO=(sudo -n)
else
  echo "Missing Debian packages (install them as root): ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
