#!/usr/bin/env bash
# Installs what building and testing vantir needs (Debian packages), only
# when something is missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang clang-format
  libgtest-dev libgmock-dev libbenchmark-dev libstb-dev libgif-dev
  zlib1g-dev libdeflate-dev libpng-dev libjpeg62-turbo-dev libturbojpeg0-dev libsdl2-dev libdbus-1-dev libx11-dev libxext-dev libxtst-dev libfreetype-dev libfontconfig-dev fonts-ipafont-gothic fonts-ipafont-mincho fonts-vlgothic fonts-dejavu-core libxxhash-dev libpixman-1-dev liblua5.4-dev
  libvorbis-dev libavcodec-dev libavutil-dev libswresample-dev libavformat-dev libswscale-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  xvfb xauth imagemagick x11-utils xdotool python3 dbus-daemon openbox xfonts-base
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
