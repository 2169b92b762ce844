#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the benchmarks need.
# Idempotent: when everything is present it only checks and prints nothing.
set -euo pipefail

packages=(
  # toolchain
  cmake ninja-build ccache g++ clang libclang-rt-14-dev pkg-config
  # libraries
  qt6-base-dev libsqlite3-dev zlib1g-dev libjpeg-dev libpugixml-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev liblua5.4-dev
  # tools the tests call
  libxml2-utils sqlite3 imagemagick socat libmodbus-dev mbpoll tshark poppler-utils
  python3 python3-pymodbus python3-serial python3-serial-asyncio python3-dateutil python3-xlrd python3-xlwt
  shared-mime-info desktop-file-utils xdg-utils
  # fonts the font map points at
  fontconfig fonts-wqy-microhei fonts-arphic-uming fonts-liberation2 fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
