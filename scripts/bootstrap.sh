#!/usr/bin/env bash
# Installs what building and testing Tessellum needs on Debian 12, and nothing
# when it is all there already.  Safe to run any number of times.
set -euo pipefail

# The command that proves each tool is present, and the package that brings it.
# wine32:i386 is the 32-bit half of Wine; without it no i386 module runs.
# Chromium, its driver and Selenium show the gallery's page in a real browser.
declare -A probe_for=(
  [g++-mingw-w64-i686]="command -v i686-w64-mingw32-g++-posix"
  [binutils-mingw-w64-i686]="command -v i686-w64-mingw32-windres"
  [wine]="command -v wine"
  [wine32:i386]="dpkg -s wine32:i386"
  [cmake]="command -v cmake"
  [ninja-build]="command -v ninja"
  [g++]="command -v g++"
  [clang]="command -v clang++"
  [clang-tidy]="command -v clang-tidy"
  [libclang-rt-14-dev]="ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a"
  [googletest]="test -f /usr/src/googletest/CMakeLists.txt"
  [libgtest-dev]="test -f /usr/include/gtest/gtest.h"
  [libbenchmark-dev]="test -f /usr/include/benchmark/benchmark.h"
  [zlib1g-dev]="test -f /usr/include/zlib.h"
  [libz-mingw-w64-dev]="test -f /usr/i686-w64-mingw32/lib/libz.a"
  [libmpfr-dev]="test -f /usr/include/mpfr.h"
  [libcli11-dev]="test -f /usr/include/CLI/CLI.hpp"
  [gappa]="command -v gappa"
  [sollya]="command -v sollya"
  [python3-z3]="/usr/bin/python3 -c 'import z3'"
  [zip]="command -v zip"
  [python3]="command -v python3"
  [python3-pefile]="/usr/bin/python3 -c 'import pefile'"
  [chromium]="command -v chromium"
  [chromium-driver]="command -v chromedriver"
  [python3-selenium]="/usr/bin/python3 -c 'import selenium'"
)

missing=()
for package in "${!probe_for[@]}"; do
  if ! bash -c "${probe_for[$package]}" >/dev/null 2>&1; then
    missing+=("$package")
  fi
done
if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

echo "bootstrap: installing ${missing[*]}" >&2

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "bootstrap: not root and no sudo; please install as root: ${missing[*]}" >&2
  echo "bootstrap: (wine32:i386 needs 'dpkg --add-architecture i386' first)" >&2
  exit 1
fi

if ! command -v apt-get >/dev/null 2>&1; then
  echo "bootstrap: this is not a Debian system; install by hand: ${missing[*]}" >&2
  exit 1
fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
if ! "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
  echo "bootstrap: apt-get could not install: ${missing[*]}" >&2
  exit 1
fi
