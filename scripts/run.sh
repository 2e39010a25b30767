#!/usr/bin/env bash
# Builds the browser, starts the local stand-in translation service on a free
# port, and opens the browser on the bundled sample data against it.
set -euo pipefail
cd "$(dirname "$0")/.."

path=/translationopenseviceapp/trans/TranslateTextAddAlignment.do
cmake --preset release -B build/run -DCB_BUILD_TESTS=OFF -DCB_BUILD_BENCH=OFF >/dev/null
cmake --build build/run -j "$(nproc)" --target translation-standin card-browser

# The service takes a free port and names it on its first line, so that
# several runs on one machine each get their own.
out=$(mktemp)
build/run/bin/translation-standin --port 0 >"$out" &
standin=$!
trap 'kill $standin 2>/dev/null || true; rm -f "$out"' EXIT
port=
for _ in $(seq 100); do
  if [ "$(wc -l <"$out")" -ge 1 ]; then port=$(head -n 1 "$out"); break; fi
  kill -0 $standin 2>/dev/null || break
  sleep 0.1
done
case "$port" in
  ''|*[!0-9]*) echo "run.sh: the stand-in translation service did not start" >&2; exit 1 ;;
esac
url="https://127.0.0.1:${port}${path}"

build/run/bin/card-browser --translation-url "$url"
