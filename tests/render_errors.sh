#!/usr/bin/env bash
# Every bad option of tessellum-render ends it before any work with status 2,
# one line on standard error that names the problem, and no file left behind:
# neither a new one nor a change to one that was there.
#
# usage: render_errors.sh FOLDER PARTIAL-MODULE LAUNCHER... RENDERER
# FOLDER is made afresh and the renderer runs inside it, with relative paths
# only (under Wine, Unix absolute paths are no Windows paths).  The launcher is
# empty for native programs.
set -uo pipefail

folder=$1 partial=$2
shift 2
program=("$@")
rm -rf "$folder" && mkdir -p "$folder/out" && cd "$folder" || exit 1
cp "$partial" . || exit 1
partial_name=$(basename "$partial")
echo "picture from before" > out/kept.png

failures=0
# Each case: the text its error line must contain, then the arguments.
check() {
  local expected=$1
  shift
  "${program[@]}" "$@" >stdout.txt 2>stderr.txt </dev/null
  local status=$? problems=()
  [ "$status" -eq 2 ] || problems+=("exit status $status, not 2")
  [ "$(wc -l <stderr.txt)" -eq 1 ] || problems+=("$(wc -l <stderr.txt) lines on standard error, not 1")
  grep -qF -- "$expected" stderr.txt || problems+=("no '$expected' on standard error")
  [ "$(ls out)" = "kept.png" ] || problems+=("files left in out/: $(ls out | tr '\n' ' ')")
  [ "$(cat out/kept.png)" = "picture from before" ] || problems+=("out/kept.png changed")
  if [ "${#problems[@]}" -ne 0 ]; then
    failures=$((failures + 1))
    echo "FAIL: $* :: ${problems[*]}"
    sed 's/^/  stderr: /' stderr.txt
  fi
}

png=(--output out/kept.png --counts out/new.counts)
check "unknown formula '7'"             --formula 7 "${png[@]}"
check "unknown formula 'mandelbrot'"    --formula mandelbrot "${png[@]}"
check "no formula chosen"               "${png[@]}"
check "unknown option '--zoom'"         --formula 0 --zoom 2 "${png[@]}"
check "--size needs a value"            --formula 0 "${png[@]}" --size
check "--size 0x600 is out of bounds"    --formula 0 --size 0x600 "${png[@]}"
check "--size '800'"                    --formula 0 --size 800 "${png[@]}"
check "--size 16385x1 is out of bounds" --formula 0 --size 16385x1 "${png[@]}"
check "--size 9000x9000 is out of bounds" --formula 0 --size 9000x9000 "${png[@]}"
check "--width '0'"                     --formula 0 --width 0 "${png[@]}"
check "--width '-1'"                    --formula 0 --width -1 "${png[@]}"
check "--width 'inf'"                   --formula 0 --width inf "${png[@]}"
check "--width 'nan'"                   --formula 0 --width nan "${png[@]}"
check "--width '1e999'"                 --formula 0 --width 1e999 "${png[@]}"
check "--centre '1'"                    --formula 0 --centre 1 "${png[@]}"
check "--centre 'nan,0'"                --formula 0 --centre nan,0 "${png[@]}"
check "--radii '1,2'"                   --formula 2 --radii 1,2 "${png[@]}"
check "--radii '1,2,3,4'"               --formula 2 --radii 1,2,3,4 "${png[@]}"
check "--radii '1,x,3'"                 --formula 2 --radii 1,x,3 "${png[@]}"
check "--radii '1,0,3'"                 --formula 2 --radii 1,0,3 "${png[@]}"
check "--radii applies to Apollo Circles only" --formula 0 --radii 1,1,1 "${png[@]}"
check "--iterations '0'"                --formula 0 --iterations 0 "${png[@]}"
check "--iterations '2147483648'"       --formula 0 --iterations 2147483648 "${png[@]}"
check "--threads '0'"                   --formula 0 --threads 0 "${png[@]}"
check "--speed 'nan'"                   --formula 0 --speed nan "${png[@]}"
check "--gradient 'ff0000'"             --formula 0 --gradient ff0000 "${png[@]}"
check "--limit-colour 'black'"          --formula 0 --limit-colour black "${png[@]}"
check "name the same file"              --formula 0 --output out/a --counts out/a
check "cannot write 'out/missing/x.png'" --formula 0 --output out/missing/x.png --counts out/new.counts
check "cannot write 'out': it is a folder" --formula 0 --output out/new.png --counts out
check "cannot load"                     --formula 0 --module out/no-such-module "${png[@]}"
check "cannot load"                     --formula 0 --module out/kept.png "${png[@]}"
check "lacks the export(s) CalcPointFloat, Constructor, Destructor, GetEquationLabel, GetFractalDescription, GetSettings" \
      --formula 0 --module "$partial_name" "${png[@]}"

# The same program with good options leaves exactly its two files.
rm -rf good && mkdir good
if ! "${program[@]}" --formula 2 --size 40x30 --output good/a.png --counts good/a.counts --quiet \
     >stdout.txt 2>stderr.txt </dev/null || [ "$(ls good | tr '\n' ' ')" != "a.counts a.png " ] || [ -s stderr.txt ]; then
  failures=$((failures + 1))
  echo "FAIL: a good render left $(ls good | tr '\n' ' ') and said: $(cat stderr.txt)"
fi

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
