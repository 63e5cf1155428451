#!/usr/bin/env bash
# The same views rendered through Tessellum.dll under Wine and through the
# native module give the same counts, byte for byte, on one thread and on
# several.  Exits 77 (skipped) when the native renderer has not been built.
#
# usage: compare_renders.sh FOLDER NATIVE-RENDERER LAUNCHER... WIN32-RENDERER
# FOLDER is made afresh; both renderers run inside it with relative paths.
set -uo pipefail

folder=$1 native=$2
shift 2
win32=("$@")
if [ ! -x "$native" ]; then
  echo "no native renderer at $native: build the native preset first"
  exit 77
fi
rm -rf "$folder" && mkdir -p "$folder" && cd "$folder" || exit 1

# Odd and even sizes, every formula at its whole figure and deep in, default
# and adopted radii, the module's preset limits and others; pictures of one
# and of a few rows, whose points the workers share within each row.
views=(
  "four-whole     --formula 0 --size 160x120"
  "four-deep      --formula 0 --size 161x121 --centre 0.7068,0.7068 --width 0.0012 --iterations 40"
  "sierpinski     --formula 1 --size 160x120"
  "sierpinski-deep --formula 1 --size 150x101 --centre 1.00005,0.0001 --width 0.0006 --iterations 300"
  "apollo         --formula 2 --size 160x120"
  "apollo-deep    --formula 2 --size 120x160 --centre -0.0181,-0.335 --width 0.025"
  "apollo-radii   --formula 2 --size 160x120 --radii 1,0.8,0.5 --centre 0,0 --width 0.8 --iterations 60"
  "four-row       --formula 0 --size 397x1 --centre 0,0.7 --width 6.3"
  "apollo-rows    --formula 2 --size 211x3 --centre -0.0181,-0.335 --width 0.025"
)

failures=0
for view in "${views[@]}"; do
  read -r name arguments <<<"$view"
  read -ra arguments <<<"$arguments"
  runs=()
  for threads in 1 5; do
    "$native" "${arguments[@]}" --threads "$threads" --counts "$name.native.$threads.counts" --quiet \
      </dev/null >/dev/null || { echo "FAIL: native $name on $threads threads"; failures=$((failures + 1)); }
    runs+=("$name.native.$threads.counts")
  done
  for threads in 1 7; do
    "${win32[@]}" "${arguments[@]}" --threads "$threads" --counts "$name.win32.$threads.counts" --quiet \
      </dev/null >/dev/null || { echo "FAIL: win32 $name on $threads threads"; failures=$((failures + 1)); }
    runs+=("$name.win32.$threads.counts")
  done
  for run in "${runs[@]:1}"; do
    if ! cmp "${runs[0]}" "$run"; then
      echo "FAIL: $name: $run differs from ${runs[0]}"
      failures=$((failures + 1))
    fi
  done
  # The header: "TCNT", then width and height, then one 32-bit count a pixel.
  size=$(grep -oE -- '--size [0-9]+x[0-9]+' <<<"$view" | cut -d' ' -f2)
  header=$(head -c 12 "${runs[0]}" | od -An -v -tu4 | tr -s ' ')
  bytes=$(stat -c %s "${runs[0]}")
  if [ "$(head -c 4 "${runs[0]}")" != TCNT ] || [ "$header" != " 1414415188 ${size%x*} ${size#*x}" ] ||
     [ "$bytes" -ne $((12 + 4 * ${size%x*} * ${size#*x})) ]; then
    echo "FAIL: $name: header '$header', $bytes bytes, for $size"
    failures=$((failures + 1))
  fi
  # The counts must not all be equal: a view that shows nothing proves nothing.
  distinct=$(tail -c +13 "${runs[0]}" | od -An -v -tx4 -w4 | sort -u | wc -l)
  if [ "$distinct" -lt 3 ]; then
    echo "FAIL: $name shows only $distinct distinct counts"
    failures=$((failures + 1))
  fi
  echo "$name: ${#runs[@]} renders, $distinct distinct counts"
done

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
