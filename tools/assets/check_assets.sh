#!/bin/sh
# Regenerates every asset into a scratch folder and compares it byte for byte
# with the files in the repository. Exit status 0 when all are equal.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
python3 "$here/make_assets.py" --out "$scratch" >/dev/null
status=0
for f in "$scratch"/img/* "$scratch"/sound/* "$scratch"/ranking/*; do
  rel=${f#"$scratch"/}
  if ! cmp -s "$f" "$root/$rel"; then
    echo "differs from a fresh generation: $rel"
    status=1
  fi
done
for f in "$root"/img/* "$root"/sound/* "$root"/ranking/default-ranking.txt; do
  rel=${f#"$root"/}
  [ -e "$scratch/$rel" ] || { echo "not made by the generator: $rel"; status=1; }
done
[ $status -eq 0 ] && echo "all assets equal a fresh generation"
exit $status
