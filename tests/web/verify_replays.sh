#!/bin/sh
# The verifier in wasm under node gives, on every golden replay, the Linux
# build's verdict: the same line (frames, score, stages, verdict) and the
# same exit status as `varnholt --verify`; and so on a replay cut short and
# on one with a byte of its tape changed, which neither may call good.
#   tests/web/verify_replays.sh LINUX_VARNHOLT VERIFY_JS REPLAY...
set -eu
linux=$1
verifier=$2
shift 2
if [ ! -f "$verifier" ]; then
  echo "FAIL: no verifier at $verifier (make web builds it)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
first=$1
head -c 200 "$first" > "$work/cut-short.replay"
python3 -c 'import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[len(data) * 3 // 4] ^= 0x55
open(sys.argv[2], "wb").write(data)' "$first" "$work/changed.replay"
failed=0
for replay in "$@" "$work/cut-short.replay" "$work/changed.replay"; do
  linux_status=0
  web_status=0
  linux_line=$("$linux" --verify "$replay" 2>&1) || linux_status=$?
  # Emscripten 3.1.6 would fetch() its wasm under node 20 without this flag.
  web_line=$(node --no-experimental-fetch "$verifier" --verify "$replay" 2>&1) || web_status=$?
  case $replay in
  "$work"/*)
    if [ "$linux_status" -eq 0 ]; then
      echo "FAIL: the damaged $replay verified good on Linux: $linux_line" >&2
      failed=1
    fi
    ;;
  esac
  if [ "$linux_line" = "$web_line" ] && [ "$linux_status" -eq "$web_status" ]; then
    echo "same: $web_line (status $web_status)"
  else
    echo "FAIL: $replay: Linux says '$linux_line' (status $linux_status), the wasm verifier '$web_line' (status $web_status)" >&2
    failed=1
  fi
done
exit "$failed"
