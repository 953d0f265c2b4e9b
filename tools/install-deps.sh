#!/bin/sh
# Installs the Debian packages that building, playing and testing Varnholt
# need, and only those that are missing. Without root or sudo it prints the
# exact install line instead.
#   tools/install-deps.sh [extra packages...]
#   tools/install-deps.sh --list     the packages it would make sure of
# The build's packages are debian/control's Build-Depends, read from there
# (their one home; debhelper only builds the package: make package adds it),
# with the compilers and Google Benchmark, which the benchmarks' brief run in
# make test needs.
set -eu
control=$(dirname "$0")/../debian/control
build_depends=$(sed -n '/^Build-Depends:/,/^[A-Z]/p' "$control" |
  sed '1s/^Build-Depends://; /^[A-Z][A-Za-z-]*:/d' | tr ',' '\n' |
  sed 's/([^)]*)//g; s/<[^>]*>//g; s/|.*//' | awk 'NF { print $1 }' | grep -vx 'debhelper-compat')
packages="build-essential $build_depends libbenchmark-dev"
if [ "${1:-}" = --list ]; then
  echo $packages
  exit 0
fi
packages="$packages $*"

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
