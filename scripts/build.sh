#!/usr/bin/env bash
# Builds Tessellum.dll and renders the gallery through it under Wine, as the
# host would load it: build/win32/gallery/index.html shows every formula with
# its name, label and description from the module's catalogue.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/bootstrap.sh

stop_wine() { WINEPREFIX="$PWD/build/win32/wineprefix" wineserver -k 2>/dev/null || true; }
trap stop_wine EXIT

cmake --preset win32 >/dev/null
cmake --build --preset win32 --parallel "$(nproc)"
cmake --build --preset win32 --target gallery

echo "built build/win32/bin/Tessellum.dll"
echo "gallery: build/win32/gallery/index.html"
ls build/win32/gallery/*.png
