#!/usr/bin/env bash
# Builds the browser against the local stand-in translation service, starts
# the service, and opens the browser on the bundled sample data.
set -euo pipefail
cd "$(dirname "$0")/.."

port=47321
url="https://127.0.0.1:${port}/translationopenseviceapp/trans/TranslateTextAddAlignment.do"
cmake --preset release -B build/run -DCB_BUILD_TESTS=OFF -DCB_BUILD_BENCH=OFF \
      -DTRANSLATION_URL="$url" -DSTANDIN_PORT="$port" >/dev/null
cmake --build build/run -j "$(nproc)" --target card-browser translation-standin

build/run/bin/translation-standin --port "$port" &
standin=$!
trap 'kill $standin 2>/dev/null || true' EXIT
# Wait until the service accepts connections.
for _ in $(seq 50); do
  (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && break
  sleep 0.1
done

build/run/bin/card-browser
