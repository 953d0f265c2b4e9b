#!/bin/sh
# Installs the Debian packages that building, playing and testing Varnholt
# need, and only those that are missing. Without root or sudo it prints the
# exact install line instead.
#   tools/install-deps.sh [extra packages...]
set -eu
packages="build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev libfontconfig-dev libx11-dev zlib1g-dev
  libcurl4-openssl-dev nlohmann-json3-dev libcpp-httplib-dev
  fonts-ipafont-gothic fonts-ipafont-mincho
  libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev libboost-dev libpq-dev libssl-dev nlohmann-json3-dev $*"

missing=""
for package in $packages; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing="$missing $package"
  fi
done
[ -z "$missing" ] && exit 0

echo "Installing missing Debian packages:$missing"
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo apt-get update -qq
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
elif command -v sudo >/dev/null 2>&1; then
  sudo apt-get update -qq
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
else
  echo "Neither root nor sudo: please run, as root:" >&2
  echo "  apt-get install$missing" >&2
  exit 1
fi
