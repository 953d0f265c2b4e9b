#!/bin/sh
# puppeteer-core 24 (it drives Debian's chromium and downloads no browser of
# its own; 26 needs node 22) for the browser edition's tests, installed from
# npm once into a folder outside the checkout:
#   tests/web/install.sh [FOLDER]   (default: ~/.cache/varnholt/web-tests)
set -eu
folder=${1:-${XDG_CACHE_HOME:-$HOME/.cache}/varnholt/web-tests}
version=$(node -p "require('$folder/node_modules/puppeteer-core/package.json').version" 2>/dev/null || true)
case $version in
24.*) exit 0 ;;
esac
# The machine's npm where it has one (a Node.js of its own brings it, and
# conflicts with Debian's npm package); Debian's otherwise.
command -v npm >/dev/null || "$(dirname "$0")/../../tools/install-deps.sh" npm
mkdir -p "$folder"
# No browser download: puppeteer-core has none, and the tests name /usr/bin/chromium.
PUPPETEER_SKIP_DOWNLOAD=1 npm install --prefix "$folder" --no-audit --no-fund --loglevel=error puppeteer-core@24
echo "web tests: puppeteer-core $(node -p "require('$folder/node_modules/puppeteer-core/package.json').version") in $folder"
