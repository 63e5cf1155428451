#!/usr/bin/env bash
# tessellum-render asked to stop while it runs: Ctrl-C's SIGINT while it
# computes a one-row picture whose points are slow (the run ends within about
# one point's time, every worker having had points of the row), SIGINT while
# the counts are written, and SIGTERM, SIGHUP and SIGKILL; each time with its
# status and no file, and the picture's name taken by nothing before the end.
#
# usage: render_signals.sh FOLDER LAUNCHER... RENDERER
# FOLDER is made afresh and the renderer runs inside it with relative paths.
# Under Wine, SIGINT reaches the program as the console's Ctrl-C event; Wine
# ends a program at SIGTERM and SIGHUP without telling it, as SIGKILL does
# anywhere: what the program writes must not outlive it.
set -uo pipefail

folder=$1
shift
program=("$@")
rm -rf "$folder" && mkdir -p "$folder" && cd "$folder" || exit 1

failures=0
fail() {
  failures=$((failures + 1))
  echo "FAIL: $*"
  sed 's/^/  stderr: /' stderr.txt
}
now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

# A point by the rim of Apollo Circles that descends to the limit.
slow=(--formula apollo --centre -0.018114839553376227,-0.37591121055864779 --width 1e-20)
# The limit that makes such a point take at least 0.3 s here beyond the
# program's own start, which a run at limit 1 times (after a first start:
# Wine's may make its prefix); on a loaded machine the start alone can take
# longer than the point.
# render_one LIMIT sets $took to the seconds one slow point's render took.
render_one() {
  local start
  start=$(now)
  "${program[@]}" "${slow[@]}" --iterations "$1" --size 1x1 --threads 1 --quiet --output one.png \
    </dev/null >/dev/null 2>stderr.txt || fail "one slow point at limit $1"
  took=$(seconds "$start" "$(now)")
}
"${program[@]}" --version </dev/null >/dev/null 2>&1
render_one 1
start_only=$took
iterations=1000000
for attempt in 1 2 3 4 5 6 7; do
  render_one "$iterations"
  point=$(awk -v t="$took" -v s="$start_only" 'BEGIN { printf "%.2f", t - s }')
  awk -v p="$point" 'BEGIN { exit !(p < 0.3) }' || break
  iterations=$((iterations * 2))
done
rm -f one.png
echo "a slow point: about $point s at limit $iterations (the program's start, $start_only s, aside)"

# What stays in the folder besides the logs, once the system has had a
# second to remove what an ended program left: Wine's server does that soon
# after the program's end, not always before the shell sees the end.
leftovers() {
  local tries=0
  while [ -n "$(ls | grep -v '\.txt$')" ] && [ "$tries" -lt 50 ]; do
    sleep 0.02
    tries=$((tries + 1))
  done
  ls | grep -v '\.txt$' | tr '\n' ' '
}

# The sizes of the files the running program `pid` writes its outputs to
# before they take their names, one a line: natively its anonymous files in
# this folder (shown as "#INODE (deleted)"), under Wine the files NAME.PID.part
# that the system removes when the program ends.
pending_sizes() {
  if [ "${#program[@]}" -eq 1 ]; then
    local link
    for link in /proc/"$1"/fd/*; do
      case "$(readlink "$link")" in "$PWD/#"*) stat -L -c %s "$link" ;; esac
    done 2>/dev/null
  else
    find . -maxdepth 1 -name '*.part' -printf '%s\n'
  fi
}

# Starts a render in the background and sends `signal` once `wanted` of its
# pending files exist (holding data, when $needs_data is set), and $settle
# seconds later; the status and the seconds from the signal to the end are in
# $status and $after, and $named says whether the file $unnamed existed when
# the signal was sent.
signal_when_written() {
  local signal=$1 wanted=$2
  shift 2
  "${program[@]}" "$@" </dev/null >stdout.txt 2>stderr.txt &
  local pid=$! waited=0
  until [ "$(pending_sizes "$pid" | awk -v data="${needs_data:-}" '!data || $1 > 0' | wc -l)" -ge "$wanted" ]; do
    sleep 0.02
    waited=$((waited + 1))
    [ "$waited" -lt 1500 ] || break
  done
  sleep "${settle:-0}"
  named=$([ -e "${unnamed:-}" ] && echo yes)
  local sent
  sent=$(now)
  kill -"$signal" "$pid"
  wait "$pid" 2>/dev/null
  status=$?
  after=$(seconds "$sent" "$(now)")
}

# A one-row picture of 16 slow points on 4 workers: before the signal each
# worker has a point to itself, and the run ends within about one point's
# time, where a row given to one worker would take 16 points' time.
settle=$point signal_when_written INT 1 "${slow[@]}" --iterations "$iterations" --size 16x1 \
  --threads 4 --output row.png
limit=$(awk -v p="$point" 'BEGIN { printf "%.2f", 2 * p + 1 }')
[ "$status" -eq 130 ] || fail "SIGINT while computing: status $status, not 130"
awk -v a="$after" -v l="$limit" 'BEGIN { exit !(a <= l) }' ||
  fail "SIGINT while computing: ended $after s after it, more than $limit s"
grep -qx "tessellum-render: interrupted; no file written" <(tr -d '\r' <stderr.txt) ||
  fail "SIGINT while computing: said $(cat stderr.txt)"
left=$(leftovers)
[ -z "$left" ] || fail "SIGINT while computing left $left"
echo "SIGINT while computing: status $status, $after s after the signal (at most $limit)"

# The counts of a big picture whose points are quick, interrupted once their
# file holds data (after the picture's): nothing is named, nothing stays.
needs_data=1 settle=0 signal_when_written INT 2 --formula 1 --size 4096x4096 --iterations 1 \
  --output big.png --counts big.counts
[ "$status" -eq 130 ] || fail "SIGINT while writing the counts: status $status, not 130"
left=$(leftovers)
[ -z "$left" ] || fail "SIGINT while writing the counts left $left"
echo "SIGINT while writing the counts: status $status"

# Requests to end the program, and SIGKILL, which no program hears of; under
# Wine all three end it without telling it.  Meanwhile the picture's name is
# taken by nothing.
for signal in TERM:143 HUP:129 KILL:137; do
  unnamed=term.png settle=0.2 signal_when_written "${signal%:*}" 1 "${slow[@]}" --iterations "$iterations" \
    --size 4x1 --threads 2 --output term.png
  [ "$status" -eq "${signal#*:}" ] || fail "SIG${signal%:*}: status $status, not ${signal#*:}"
  [ -z "$named" ] || fail "SIG${signal%:*}: term.png existed before the picture was complete"
  left=$(leftovers)
  [ -z "$left" ] || fail "SIG${signal%:*} left $left"
  echo "SIG${signal%:*}: status $status"
done

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
