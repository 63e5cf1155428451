#!/usr/bin/env bash
# Every bad option of tessellum-render ends it before any work with status 2,
# one line on standard error that names the problem, and no file left behind:
# neither a new one nor a change to one that was there.  A failure while
# writing ends it with status 1, the system's reason and no file either.  A
# good render says what it did in one line, its numbers as short as they read
# back.
#
# usage: render_errors.sh FOLDER PARTIAL-MODULE LAUNCHER... RENDERER
# FOLDER is made afresh and the renderer runs inside it, with relative paths
# only (under Wine, Unix absolute paths are no Windows paths).  The launcher is
# empty for native programs.
set -uo pipefail

folder=$1 partial=$2
shift 2
views=$(cd "$(dirname "${BASH_SOURCE[0]}")/../gallery" && pwd)/views.txt
program=("$@")
rm -rf "$folder" && mkdir -p "$folder/out" && cd "$folder" || exit 1
cp "$partial" . || exit 1
partial_name=$(basename "$partial")
echo "picture from before" > out/kept.png

failures=0
# Each case: the text its error line must contain, then the arguments; the
# status, when not 2, in $status_wanted.
check() {
  local expected=$1 wanted=${status_wanted:-2}
  shift
  "${program[@]}" "$@" >stdout.txt 2>stderr.txt </dev/null
  local status=$? problems=()
  [ "$status" -eq "$wanted" ] || problems+=("exit status $status, not $wanted")
  # A system message's insert ("Bad EXE format for %1.") is filled in.
  ! grep -q '%1' stderr.txt || problems+=("an unfilled insert on standard error")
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
check "--threads '650'"                 --formula 0 --size 100x650 --threads 650 "${png[@]}"
check "--output needs a file name"      --formula 0 --output "" --counts out/new.counts
check "--counts needs a value"          --formula 0 --output out/new.png --counts=
check "formula 'orb' could be any of 0 Four Circles (ORB-FourCircle), 1 Sierpinski's Triangle (ORB-Sierpinski), 2 Apollo Circles (ORB-ApolloCircle)" \
      --formula orb "${png[@]}"
check "--speed 'nan'"                   --formula 0 --speed nan "${png[@]}"
check "--gradient 'ff0000'"             --formula 0 --gradient ff0000 "${png[@]}"
check "--limit-colour 'black'"          --formula 0 --limit-colour black "${png[@]}"
check "name the same file"              --formula 0 --output out/a --counts out/a
check "name the same file"              --formula 0 --output out/a.png --counts ./out/a.png
check "name the same file"              --formula 0 --output out/a.png --counts out/../out/a.png
check "name the same file"              --formula 0 --output out/kept.png --counts ./out/kept.png
check "unexpected argument 'stray'"     --formula 0 stray "${png[@]}"
check "unexpected argument '-x'"        --formula 0 "${png[@]}" -- -x
check "--quiet takes no value"          --formula 0 -q=1 "${png[@]}"
check "cannot load out: it is a folder" --formula 0 --module out "${png[@]}"
check "--from 'out/kept.png': it is no PNG file" --from out/kept.png "${png[@]}"
check "--from 'out/none.png': "        --from out/none.png "${png[@]}"
check "--speed '1.7976931348623157e308' is not a number above 0 and at most 1e+100" \
      --formula 0 --speed 1.7976931348623157e308 "${png[@]}"
# A name one byte longer than a folder may hold: refused up front, with the
# system's reason.
check "too long"                        --formula 0 --output "out/$(printf 'n%.0s' {1..252}).png"
check "cannot write 'out/missing/x.png'" --formula 0 --output out/missing/x.png --counts out/new.counts
check "cannot write 'out': it is a folder" --formula 0 --output out/new.png --counts out
check "cannot load"                     --formula 0 --module out/no-such-module "${png[@]}"
check "cannot load out/kept.png: "      --formula 0 --module out/kept.png "${png[@]}"
if [ "${#program[@]}" -gt 1 ]; then
  check "Bad EXE format for out/kept.png." --formula 0 --module out/kept.png "${png[@]}"
  # Windows compares names without case.
  check "name the same file"            --formula 0 --output out/a.png --counts OUT/A.PNG
  # The headers of a 64-bit module: "MZ", the offset of "PE\0\0", the machine.
  python3 -c 'import struct, sys; sys.stdout.buffer.write(b"MZ" + bytes(58) + struct.pack("<I", 64) + b"PE\0\0" + struct.pack("<H", 0x8664) + bytes(400))' >wide.dll
  check "cannot load wide.dll: a 64-bit (x86-64) module; this program loads 32-bit (i386) modules only" \
        --formula 0 --module wide.dll "${png[@]}"
fi
check "lacks the export(s) CalcPointFloat, Constructor, Destructor, GetEquationLabel, GetFractalDescription, GetSettings" \
      --formula 0 --module "$partial_name" "${png[@]}"

# A full disk while the counts are written, after the picture: neither stays.
mkdir -p full
if mount -t tmpfs -o size=64k tmpfs full 2>/dev/null; then
  status_wanted=1 check "writing 'full/c.counts' failed: No space left on device" \
    --formula four --size 150x100 --output full/b.png --counts full/c.counts
  [ -z "$(ls full)" ] || { failures=$((failures + 1)); echo "FAIL: left in full: $(ls full)"; }
  umount full
else
  echo "SKIP: a full disk while the counts are written: no small file system may be mounted here"
fi
rmdir full

# A full disk: a file system of 16 KB where this may mount one, else a limit
# on the size of the files this shell's children write (whose signal they
# ignore, so that the write fails instead).  The reason is the system's:
# "No space left on device" on the small file system.
mkdir -p full
if mount -t tmpfs -o size=16k tmpfs full 2>/dev/null; then
  status_wanted=1 check "writing 'full/k.png' failed: No space left on device" \
    --formula 0 --size 400x300 --output full/k.png
  [ -z "$(ls full)" ] || { failures=$((failures + 1)); echo "FAIL: left in full: $(ls full)"; }
  umount full
else
  echo "no small file system may be mounted here: the limit on file sizes stands in for a full disk"
  ( ulimit -f 8 && trap '' XFSZ &&
    status_wanted=1 check "writing 'full/k.png' failed: " --formula 0 --size 400x300 --output full/k.png
    grep -qE "failed: [A-Za-z]" stderr.txt || { echo "FAIL: no reason given: $(cat stderr.txt)"; exit 1; }
    exit "$failures" ) || failures=$((failures + 1))
fi
rmdir full

# The same program with good options leaves exactly its two files.
rm -rf good && mkdir good
if ! "${program[@]}" --formula 2 --size 40x30 --output good/a.png --counts good/a.counts --quiet \
     >stdout.txt 2>stderr.txt </dev/null || [ "$(ls good | tr '\n' ' ')" != "a.counts a.png " ] || [ -s stderr.txt ]; then
  failures=$((failures + 1))
  echo "FAIL: a good render left $(ls good | tr '\n' ' ') and said: $(cat stderr.txt)"
fi

# The usual conventions of options: '=' after a short name, a value attached
# to it, '--' ending the options, a whole number with a '+'.
for arguments in "-f=2 -s40x30 -o=good/c.png -q" "--formula=2 --size 40x30 -ogood/c.png -q --" \
                 "-f 2 -s 40x30 -i +5 -o good/c.png -q" "-qf2 -s 40x30 --output=good/c.png"; do
  read -ra words <<<"$arguments"
  if ! "${program[@]}" "${words[@]}" >stdout.txt 2>stderr.txt </dev/null ||
     [ ! -f good/c.png ]; then
    failures=$((failures + 1))
    echo "FAIL: $arguments :: $(cat stderr.txt)"
  fi
  rm -f good/c.png
done
"${program[@]}" --version >stdout.txt 2>stderr.txt </dev/null
[ "$?" -eq 0 ] && tr -d '\r' <stdout.txt | grep -qxE 'tessellum-render [0-9]+\.[0-9]+\.[0-9]+\.[0-9]+' ||
  { failures=$((failures + 1)); echo "FAIL: --version said $(cat stdout.txt stderr.txt)"; }
"${program[@]}" --help >stdout.txt 2>stderr.txt </dev/null
wide=$(tr -d '\r' <stdout.txt | awk 'length > 80')
[ -z "$wide" ] || { failures=$((failures + 1)); echo "FAIL: --help lines wider than 80 columns: $wide"; }

# A file name of 250 bytes: its temporary name, 10 bytes longer, is shortened
# to fit, and the file alone is left.
long="good/$(printf 'l%.0s' {1..246}).png"
if ! "${program[@]}" --formula 0 --size 8x6 --output "$long" --counts "${long%.png}.cnt" --quiet \
     >stdout.txt 2>stderr.txt </dev/null || [ ! -f "$long" ] || [ ! -f "${long%.png}.cnt" ] ||
   ls good | grep -q part; then
  failures=$((failures + 1))
  echo "FAIL: a 250-byte name: $(cat stderr.txt); left $(ls good | tr '\n' ' ')"
fi
rm -f "$long" "${long%.png}.cnt"

# The largest speed paints only the gradient's colours and the limit's: the
# pixels of a two-stop gradient lie on the line between its stops.
if ! "${program[@]}" --formula 0 --size 40x30 --speed 1e100 --gradient 112233,445566 --limit-colour ff0000 \
     --output good/speed.png --quiet >stdout.txt 2>stderr.txt </dev/null; then
  failures=$((failures + 1))
  echo "FAIL: --speed 1e100: $(cat stderr.txt)"
else
  python3 - good/speed.png <<'PYTHON' || failures=$((failures + 1))
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
width, height = struct.unpack(">II", data[16:24])
chunks, at = b"", 8
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    chunks += data[at + 8:at + 8 + length] if kind == b"IDAT" else b""
    at += 12 + length
raw, stride, rows, previous = zlib.decompress(chunks), 3 * width + 1, [], bytearray(3 * width)
for r in range(height):
    kind, line = raw[r * stride], bytearray(raw[r * stride + 1:(r + 1) * stride])
    for i in range(len(line)):
        a, b, c = (line[i - 3] if i >= 3 else 0), previous[i], (previous[i - 3] if i >= 3 else 0)
        p = a + b - c
        paeth = a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else b if abs(p - b) <= abs(p - c) else c
        line[i] = (line[i] + [0, a, b, (a + b) // 2, paeth][kind]) & 0xFF
    rows.append(line)
    previous = line
bad = {tuple(line[i:i + 3]) for line in rows for i in range(0, len(line), 3)
       if not (tuple(line[i:i + 3]) == (0xFF, 0, 0) or
               line[i] - 0x11 == line[i + 1] - 0x22 == line[i + 2] - 0x33 and 0 <= line[i] - 0x11 <= 0x33)}
if bad:
    print("FAIL: --speed 1e100 painted", sorted(bad)[:5])
    sys.exit(1)
PYTHON
fi

# A folder named outside any ANSI code page, holding the program and the
# module: the program finds the module beside it and writes there.
if [ "${#program[@]}" -gt 1 ]; then
  folder_program=("${program[@]:0:${#program[@]}-1}")
  module_file=Tessellum.dll
else
  folder_program=()
  module_file=Tessellum.so
fi
rm -rf 日本 && mkdir 日本
cp "${program[-1]}" "$(dirname "${program[-1]}")/$module_file" 日本/
if ! "${folder_program[@]}" "日本/$(basename "${program[-1]}")" --formula 1 --size 8x6 --output 日本/x.png \
     --counts 日本/ü.counts --quiet >stdout.txt 2>stderr.txt </dev/null ||
   [ ! -f 日本/x.png ] || [ ! -f 日本/ü.counts ]; then
  failures=$((failures + 1))
  echo "FAIL: in 日本: $(cat stderr.txt); left $(ls 日本 | tr '\n' ' ')"
fi
"${folder_program[@]}" "日本/$(basename "${program[-1]}")" --formula 1 --output 日本/missing/x.png \
  >stdout.txt 2>stderr.txt </dev/null
grep -qF "cannot write '日本/missing/x.png'" stderr.txt ||
  { failures=$((failures + 1)); echo "FAIL: the name is not shown as given: $(cat stderr.txt)"; }
rm -rf 日本

# The summary line: the workers used (no more than the pixels, "1 thread" for
# one), and the view's numbers as given, not as the nearest longer decimal.
summary() {
  local expected=$1
  shift
  if ! "${program[@]}" "$@" --output good/s.png >stdout.txt 2>stderr.txt </dev/null ||
     ! grep -qF -- "$expected" stdout.txt || [ ! -f good/s.png ]; then
    failures=$((failures + 1))
    echo "FAIL: $* :: no '$expected' in: $(cat stdout.txt stderr.txt)"
  fi
}
summary "centre -0.34,-0.24, width 3.3, limit 25, 1 thread, " --formula 2 --size 40x30 -c -0.34,-0.24 -w 3.3 -t 1
summary ", 5 threads, "                       --formula 0 --size 40x3 --threads 5
summary ", 3 threads, "                       --formula 0 --size 3x1 --threads 5
summary "centre 0.1,-0.2, width 0.003, limit 7, 2 threads, " --formula 1 --size 9x9 -c 0.1,-0.2 -w 0.003 -i 7 -t 2

# --progress where standard error is no terminal: a line as each stage ends,
# no bar; without it, nothing.  A view finer than doubles resolve is warned
# of in one line, and the picture made all the same.
"${program[@]}" --formula 2 --size 80x60 --progress --quiet --output good/p.png </dev/null >stdout.txt 2>stderr.txt
said=$(tr -d '\r' <stderr.txt | sed 's/ in 0:0[0-9]$/ in 0:0N/' | tr '\n' '|')
[ "$said" = "tessellum-render: computing done in 0:0N|tessellum-render: writing done in 0:0N|" ] && [ ! -s stdout.txt ] ||
  { failures=$((failures + 1)); echo "FAIL: --progress --quiet said '$said' and $(cat stdout.txt)"; }
for view in "1e-15:its 400 columns show 14 different x and its 300 rows 11 different y" "1e-12:"; do
  "${program[@]}" --formula 0 --size 400x300 --centre 0.5,0.5 --width "${view%%:*}" --quiet --output good/w.png \
    </dev/null >stdout.txt 2>stderr.txt
  status=$?
  if [ -n "${view#*:}" ]; then
    [ "$status" -eq 0 ] && [ "$(wc -l <stderr.txt)" -eq 1 ] && grep -qF "warning: the view is finer than doubles" stderr.txt &&
      grep -qF "${view#*:}" stderr.txt && [ -f good/w.png ]
  else
    [ "$status" -eq 0 ] && [ ! -s stderr.txt ]
  fi || { failures=$((failures + 1)); echo "FAIL: --width ${view%%:*}: status $status, said $(cat stderr.txt)"; }
done

# A picture carries the command that renders it again: --from renders the
# same bytes, and options beside it change what they name.
"${program[@]}" --formula 2 --size 64x48 --centre 0.1,-0.2 --width 0.3 --speed 0.7 --gradient 000000,ffffff \
  --limit-colour ff0000 --iterations 40 --radii 1,0.8,0.5 --quiet --output good/first.png </dev/null >/dev/null 2>&1
"${program[@]}" --from good/first.png --quiet --output good/again.png </dev/null >stdout.txt 2>stderr.txt
cmp -s good/first.png good/again.png ||
  { failures=$((failures + 1)); echo "FAIL: --from rendered another picture: $(cat stderr.txt)"; }
"${program[@]}" --from good/first.png --size 32x24 --quiet --output good/small.png </dev/null >stdout.txt 2>stderr.txt
[ "$(od -An -tx1 -j16 -N8 good/small.png | tr -d ' ')" = 0000002000000018 ] && ! cmp -s good/first.png good/small.png ||
  { failures=$((failures + 1)); echo "FAIL: --from with --size 32x24: $(cat stderr.txt)"; }
rm -f good/first.png good/again.png good/small.png

# Standard output on a full device: --help, --version and the summary line
# end with status 1 and one line that says so.  The picture, complete before
# the summary, stays.
for arguments in "--help" "--version" "--formula 0 --size 8x6 --output good/full.png"; do
  read -ra words <<<"$arguments"
  "${program[@]}" "${words[@]}" </dev/null >/dev/full 2>stderr.txt
  status=$?
  if [ "$status" -ne 1 ] || [ "$(wc -l <stderr.txt)" -ne 1 ] ||
     ! grep -q "^tessellum-render: writing standard output failed" stderr.txt; then
    failures=$((failures + 1))
    echo "FAIL: $arguments to a full device: status $status, said $(cat stderr.txt)"
  fi
done
[ -f good/full.png ] || { failures=$((failures + 1)); echo "FAIL: the picture went with the summary line"; }

# Threads by default: as many as the processors that the CPU affinity mask
# allows this process.
if "${program[@]}" --formula 0 --size 8x6 --output good/s.png --quiet </dev/null >/dev/null 2>&1 &&
   command -v taskset >/dev/null && [ "$(nproc --all)" -ge 2 ]; then
  taskset -c 0-1 "${program[@]}" --formula 0 --size 40x30 --output good/s.png </dev/null >stdout.txt 2>stderr.txt
  grep -qF ", 2 threads, " stdout.txt ||
    { failures=$((failures + 1)); echo "FAIL: on two allowed processors: $(cat stdout.txt stderr.txt)"; }
fi

# The gallery's whole figures are what the renderer gives with no view and no
# speed: the speed views.txt writes out for each is the renderer's default.
while read -r file formula centre width iterations speed title; do
  [ "$centre" = "-" ] || continue
  "${program[@]}" --formula "$formula" --size 64x48 --output good/default.png --quiet </dev/null >/dev/null 2>&1
  "${program[@]}" --formula "$formula" --size 64x48 --iterations "$iterations" --speed "$speed" \
    --output good/gallery.png --quiet </dev/null >/dev/null 2>&1
  if ! cmp -s good/default.png good/gallery.png; then
    failures=$((failures + 1))
    echo "FAIL: $file: the renderer's defaults draw another picture than views.txt's speed $speed"
  fi
done < <(grep -v '^#' "$views")

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
