#!/usr/bin/env bash
# Whole-process wall time and peak memory of lumivex reading batch lists, side
# by side with a second lumivex (for a before/after comparison) when one is
# given. The lists, made at run time:
#   zeros200   one name, then 200 MB of zero bytes (a hole in the file system)
#   zeros512   one name, then 512 MiB of zero bytes
#   names100k  100,000 names, one per line
#   comments1m 1,000,000 comment lines: the list alone, no image
#   long3mib   30 names of 3 MiB each
#   images20k  20,000 names of a 10 x 10 image (links to one file of
#              tests/data), each described: a whole batch run
# In all but images20k no name is that of an image: the run reads the whole
# list, as it does before its first image, then stops at its first name with
# exit status 1 (0 for comments1m).
#
#   bench/run_batch_list.sh [-l lumivex] [-b baseline-lumivex] [-r rounds]
#
# lumivex defaults to build/release/lumivex (built when missing). The programs
# run in turn, round after round (A B A B ...), and the medians over the
# rounds count (default 5 rounds); ratios are lumivex over the baseline. Peak
# memory is the maximum resident set of /usr/bin/time -v.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
program="$top/build/release/lumivex"
baseline=""
rounds=5
while getopts "l:b:r:" option; do
  case "$option" in
    l) program="$OPTARG" ;;
    b) baseline="$OPTARG" ;;
    r) rounds="$OPTARG" ;;
    *) sed -n '2,/^set/p' "$0" | sed '$d' >&2; exit 2 ;;
  esac
done
if [ ! -x "$program" ]; then
  "$top/scripts/build.sh" "$top/build/release"
fi
. "$top/bench/whole_process.sh"
program="$(absolute "$program")"
[ -n "$baseline" ] && baseline="$(absolute "$baseline")"
for tool in /usr/bin/time perl; do
  command -v "$tool" >/dev/null || { echo "run_batch_list.sh: $tool is needed" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

printf 'missing.png\n' >"$work/zeros200.txt"
truncate -s $((200 * 1000 * 1000 + 12)) "$work/zeros200.txt"
printf 'missing.png\n' >"$work/zeros512.txt"
truncate -s $((512 * 1024 * 1024 + 12)) "$work/zeros512.txt"
awk 'BEGIN { for (i = 0; i < 100000; i++) printf "missing%06d.png\n", i }' >"$work/names100k.txt"
awk 'BEGIN { for (i = 0; i < 1000000; i++) printf "# image%07d.png\n", i }' >"$work/comments1m.txt"
mkdir "$work/images"
for ((i = 0; i < 20000; i++)); do
  echo "images/img$i.png"
done >"$work/images20k.txt"
perl -e 'for my $i (0 .. 19999) { symlink($ARGV[0], "$ARGV[1]/img$i.png") or die "$!\n" }' \
  "$top/tests/data/palette_gray.png" "$work/images"
awk 'BEGIN { s = "n"; while (length(s) < 3 * 1048576) s = s s; s = substr(s, 1, 3 * 1048576);
             for (i = 0; i < 30; i++) printf "%s%02d.png\n", s, i }' >"$work/long3mib.txt"

# "seconds kilobytes" of one whole run: wall time to the nanosecond clock,
# peak memory from /usr/bin/time -v. The exit status is that of the images.
measure() {
  local report="$work/time.txt" start end
  start="$(date +%s.%N)"
  (cd "$work" && /usr/bin/time -v -o "$report" "$@" >/dev/null 2>&1) || true
  end="$(date +%s.%N)"
  grep -q "Exit status: [01]$" "$report" || { echo "run_batch_list.sh: failed: $*" >&2; exit 1; }
  awk -v a="$start" -v b="$end" -F': ' '/Maximum resident set size/ { kb = $2 }
              END { printf "%.4f %d\n", b - a, kb }' "$report"
}

run_list() {
  local list="$1"
  local args=("$work/$list.txt" --batch --noErrorLog --logPriority WARN --detector densesampling
    --output "$work/out")
  : >"$work/a" ; : >"$work/b"
  for ((r = 0; r < rounds; r++)); do
    measure "$program" "${args[@]}" >>"$work/a"
    if [ -n "$baseline" ]; then
      measure "$baseline" "${args[@]}" >>"$work/b"
    fi
  done
  local at am bt bm row
  at="$(cut -d' ' -f1 "$work/a" | median)"
  am="$(cut -d' ' -f2 "$work/a" | median)"
  row="$(printf "%-10s | lumivex %7.3f s %7.1f MB" "$list" "$at" "$(ratio "$am" 1024)")"
  if [ -n "$baseline" ]; then
    bt="$(cut -d' ' -f1 "$work/b" | median)"
    bm="$(cut -d' ' -f2 "$work/b" | median)"
    row+="$(printf " | baseline %7.3f s %7.1f MB | time %5s mem %5s" "$bt" "$(ratio "$bm" 1024)" \
      "$(ratio "$at" "$bt")" "$(ratio "$am" "$bm")")"
  fi
  echo "$row"
}

echo "whole processes over batch lists, medians of $rounds rounds in turn; ratios: lumivex / baseline"
for list in zeros200 zeros512 names100k comments1m long3mib images20k; do
  run_list "$list"
done
