#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Installs only what is missing; refreshes the package lists first when it does.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev libqcustomplot-dev libqcustomplot2.1-qt6 libgl-dev
  libgtest-dev googletest libbenchmark-dev
  libfmt-dev
  clang libclang-rt-14-dev
  xvfb xauth fonts-dejavu-core fonts-liberation2 openbox
  python3 time
  help2man librsvg2-bin dpkg-dev desktop-file-utils appstream libxml2-utils shared-mime-info man-db
  qt6-serialport-dev direwolf socat
  qt6-svg-dev poppler-utils
  influxdb victoria-metrics openssl
  libgeographiclib-dev xplanet-images
  python3-sgp4 python3-skyfield
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
