#!/usr/bin/env bash
# tessellum-render's outputs reached as the shell's > reaches a name: '-' is
# standard output; devices, FIFOs and pipes are written straight through and
# stay what they are; a symbolic link's target is written and the link kept;
# an existing file is overwritten in place, keeping its permissions, owner
# and hard links; one the user may not write is refused, one in a folder the
# user may not add to is written.
#
# usage: render_outputs.sh FOLDER LAUNCHER... RENDERER
# FOLDER is made afresh and the renderer runs inside it.  The launcher is
# empty for native programs.  As root, the devices are nodes of this test's
# own, never the system's, and the cases of a user who is not root run
# natively as nobody (Wine runs only for the owner of its prefix).
set -uo pipefail

folder=$1
shift
program=("$@")
rm -rf "$folder" && mkdir -p "$folder" && cd "$folder" || exit 1
windows=$([ "${#program[@]}" -gt 1 ] && echo yes)

failures=0
fail() {
  failures=$((failures + 1))
  echo "FAIL: $*"
  if [ -s stderr.txt ]; then sed 's/^/  stderr: /' stderr.txt; fi
}
picture=(--formula 1 --size 64x48 --iterations 40)
render() { "${program[@]}" "${picture[@]}" --quiet "$@" </dev/null 2>stderr.txt; }
same_as_reference() { cmp -s "$1" reference.png; }

render --output reference.png || fail "the reference render: status $?"

# Devices: written through, never replaced, a full one refused with its
# reason.  The system's /dev/null is used only where this user could not
# replace it anyway.
if [ "$(id -u)" -eq 0 ] && mknod null c 1 3 && mknod full c 1 7; then
  null=null full=full
else
  null=/dev/null full=/dev/full
fi
render --output "$null" || fail "--output $null: status $?"
[ -c "$null" ] || fail "--output $null: no longer a character device"
render --output "$full"
status=$?
[ "$status" -eq 1 ] && grep -qF "writing '$full' failed: No space left on device" stderr.txt ||
  fail "--output $full: status $status"
[ -c "$full" ] || fail "--output $full: no longer a character device"
if [ -n "$windows" ]; then
  render --output NUL || fail "--output NUL: status $?"
  [ -z "$(ls | grep -i '^nul\(\.\|$\)')" ] || fail "--output NUL left $(ls | grep -i '^nul\(\.\|$\)')"
fi

# Standard output: the picture or the counts alone, the summary line on
# standard error with the other messages.
"${program[@]}" "${picture[@]}" --output - </dev/null >stdout.png 2>stderr.txt || fail "--output -: status $?"
same_as_reference stdout.png || fail "--output -: standard output is not the picture"
grep -qF "Sierpinski's Triangle (ORB-Sierpinski), 64x48, " stderr.txt || fail "--output -: no summary on stderr"
render --counts - >stdout.counts || fail "--counts -: status $?"
[ "$(head -c 4 stdout.counts)" = TCNT ] && [ "$(stat -c %s stdout.counts)" -eq $((12 + 4 * 64 * 48)) ] ||
  fail "--counts -: $(stat -c %s stdout.counts) bytes on standard output"
render --output - --counts - >/dev/null
status=$?
[ "$status" -eq 2 ] && grep -qF "name the same file" stderr.txt || fail "--output - --counts -: status $status"
if [ -z "$windows" ]; then
  render --output - --counts /dev/stdout >stdout.counts
  status=$?
  [ "$status" -eq 2 ] && grep -qF "name the same file" stderr.txt || fail "--output - --counts /dev/stdout: status $status"
fi
# A terminal is no place for a picture's bytes: refused, as nothing written.
if command -v script >/dev/null; then
  script -qec "$(printf '%q ' "${program[@]}" "${picture[@]}" --quiet --output -)" /dev/null >terminal.txt 2>&1
  status=$?
  [ "$status" -eq 2 ] && [ ! -e ./- ] || fail "--output - on a terminal: status $status"
fi

# A FIFO, whose reader gets the picture, and natively a pipe of the shell's
# >(...).  (Under Wine the server opens files, in whose process /dev/fd/N is
# none of the program's.)
mkfifo fifo
timeout 60 cat fifo >from_fifo.png &
reader=$!
render --output fifo
status=$?
[ "$status" -eq 0 ] || fail "--output fifo: status $status"
[ -p fifo ] || fail "--output fifo: no longer a FIFO"
# A reader that no writer reached would wait for good.
[ "$status" -eq 0 ] && [ -p fifo ] || kill "$reader"
wait "$reader"
same_as_reference from_fifo.png || fail "--output fifo: the reader got $(stat -c %s from_fifo.png) bytes"
if [ -z "$windows" ]; then
  render --output >(cat >from_pipe.png) || fail "--output >(cat): status $?"
  wait $!
  same_as_reference from_pipe.png || fail "--output >(cat): the pipe got $(stat -c %s from_pipe.png) bytes"
fi

# An existing file through a symbolic link: the target holds the picture, the
# link stays a link, the permissions, owner and second name stay.
echo "picture from before" >kept.png
chmod 600 kept.png
ln kept.png second-name.png
ln -s kept.png link.png
[ "$(id -u)" -ne 0 ] || chown 65534:65534 kept.png
before=$(stat -c '%a %h %u:%g' kept.png)
render --output link.png || fail "--output link.png: status $?"
[ -L link.png ] || fail "--output link.png: the link was replaced"
same_as_reference kept.png || fail "--output link.png: the link's target does not hold the picture"
same_as_reference second-name.png || fail "--output link.png: the hard link does not see the picture"
[ "$(stat -c '%a %h %u:%g' kept.png)" = "$before" ] ||
  fail "--output link.png: the target was '$before' (mode, links, owner), now '$(stat -c '%a %h %u:%g' kept.png)'"
# One file under two names, through the link, is one output.
render --output kept.png --counts link.png
status=$?
[ "$status" -eq 2 ] && grep -qF "name the same file" stderr.txt && same_as_reference kept.png ||
  fail "--output kept.png --counts link.png: status $status"
# A link that leads nowhere makes its target, as the shell's > does.  (Under
# Wine such a link is no file at all.)
if [ -z "$windows" ]; then
  ln -s made.png dangling.png
  render --output dangling.png || fail "--output dangling.png: status $?"
  [ -L dangling.png ] && same_as_reference made.png || fail "--output dangling.png: $(ls -l dangling.png made.png)"
fi

# A file without write permission: root writes it as the shell's > would, and
# keeps its mode; another user is refused, in a folder that user may add to,
# and the file stays as it was; a writable file in a folder that the user may
# not add to is written.
mkdir open
chmod 777 open
echo "picture from before" >open/locked.png
chmod 444 open/locked.png
mkdir shut
echo "picture from before" >shut/open.png
chmod 666 shut/open.png
chmod 555 shut
if [ "$(id -u)" -eq 0 ]; then
  render --output open/locked.png || fail "as root, --output open/locked.png: status $?"
  same_as_reference open/locked.png && [ "$(stat -c %a open/locked.png)" = 444 ] ||
    fail "as root, --output open/locked.png: $(ls -l open/locked.png)"
  echo "picture from before" >open/locked.png
fi
as_user=()
[ "$(id -u)" -ne 0 ] || as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
if [ "$(id -u)" -ne 0 ] || [ -z "$windows" ]; then
  "${as_user[@]}" "${program[@]}" "${picture[@]}" --quiet --output open/locked.png </dev/null 2>stderr.txt
  status=$?
  [ "$status" -eq 2 ] && grep -qF "cannot write 'open/locked.png': " stderr.txt &&
    [ "$(cat open/locked.png)" = "picture from before" ] ||
    fail "as a user, --output open/locked.png: status $status, $(ls -l open)"
  "${as_user[@]}" "${program[@]}" "${picture[@]}" --quiet --output shut/open.png </dev/null 2>stderr.txt ||
    fail "as a user, --output shut/open.png: status $?"
  same_as_reference shut/open.png || fail "as a user, --output shut/open.png does not hold the picture"
else
  echo "SKIP: a user who is not root: Wine runs only for the owner of its prefix"
fi
chmod 755 shut

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
