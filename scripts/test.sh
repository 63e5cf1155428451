#!/usr/bin/env bash
# Builds the three configurations and runs every test: the native module
# (fast, under AddressSanitizer and UndefinedBehaviorSanitizer), Tessellum.dll
# under Wine, and the fuzzer, which replays its committed seeds
# (scripts/fuzz.sh fuzzes for longer).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/bootstrap.sh

stop_wine() { WINEPREFIX="$PWD/build/win32/wineprefix" wineserver -k 2>/dev/null || true; }
trap stop_wine EXIT

jobs=$(nproc)
for preset in native win32 fuzz; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --parallel "$jobs"
  ctest --preset "$preset" --parallel "$jobs"
done
