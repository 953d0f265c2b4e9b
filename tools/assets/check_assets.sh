#!/bin/sh
# Regenerates the assets into a scratch folder and compares them byte for byte
# with the files in the repository. Exit status 0 when all are equal.
#   check_assets.sh          everything (about 25 s of processor time)
#   check_assets.sh quick    pictures and ranking only (about 2 s)
set -eu
parts=""
[ "${1:-}" = quick ] && parts="pictures ranking"
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# shellcheck disable=SC2086
python3 "$here/make_assets.py" --out "$scratch" $parts >/dev/null
status=0
for f in $(cd "$scratch" && find . -type f | sort); do
  rel=${f#./}
  f="$scratch/$rel"
  if ! cmp -s "$f" "$root/$rel"; then
    echo "differs from a fresh generation: $rel"
    status=1
  fi
done
committed="$root/img/* $root/dist/icons/* $root/ranking/default-ranking.txt"
[ -z "$parts" ] && committed="$committed $root/sound/*"
# shellcheck disable=SC2086
for f in $committed; do
  rel=${f#"$root"/}
  [ -e "$scratch/$rel" ] || { echo "not made by the generator: $rel"; status=1; }
done
[ $status -eq 0 ] && echo "all assets equal a fresh generation"
exit $status
