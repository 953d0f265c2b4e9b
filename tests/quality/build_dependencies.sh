#!/bin/bash
# The packages make run and make test install are debian/control's build
# dependencies: after them, Debian's own check of that file
# (dpkg-checkbuilddeps) finds every one installed, but debhelper, which only
# the package's own build needs (make package installs it).
#   build_dependencies.sh SOURCE_DIR
set -u
cd "$1" || exit 1
command -v dpkg-checkbuilddeps >/dev/null || { echo "SKIP: dpkg-checkbuilddeps is missing (dpkg-dev)"; exit 77; }
said=$(dpkg-checkbuilddeps 2>&1) && { echo "every build dependency of debian/control is installed"; exit 0; }
unmet=$(echo "$said" | sed -n 's/.*Unmet build dependencies: //p' | sed 's/debhelper-compat ([^)]*)//')
if [ -n "$(echo "$unmet" | tr -d ' ')" ]; then
  echo "FAIL: debian/control's build dependencies that tools/install-deps.sh left out: $unmet"
  echo "(it installs: $(tools/install-deps.sh --list))"
  exit 1
fi
echo "every build dependency of debian/control is installed (debhelper aside: $said)"
