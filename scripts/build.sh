#!/usr/bin/env bash
# Builds Tessellum.dll and shows, through the host stand-in under Wine, what
# the host sees of it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/bootstrap.sh

cmake --preset win32 >/dev/null
cmake --build --preset win32 --parallel "$(nproc)"

echo "built build/win32/bin/Tessellum.dll"
cd build/win32/bin
../wine-run tessellum-info.exe Tessellum.dll
