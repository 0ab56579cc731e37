#!/usr/bin/env bash
# Whole-process wall time and peak memory of lumivex on dense SIFT and on
# Harris-Laplace + SIFT, at 0.5, 1 and 12 megapixels, side by side with a
# second lumivex (for a before/after comparison) and with the VLFeat peer tool
# (see ../shared/peers/README.md) on the same work when they are given.
#
#   bench/run_vs_peer.sh [-l lumivex] [-b baseline-lumivex] [-p peer] [-r rounds] [-s sizes]
#
# lumivex defaults to build/release/lumivex (built when missing); the peer to
# /tmp/vl_peer when that is present. The programs run in turn, round after
# round (A B A B ...), and the medians over the rounds count (default 5
# rounds); ratios are lumivex over the baseline and over the peer. sizes picks
# among 0.5, 1 and 12 (default all three). The images are made at run time
# from the committed photograph hubble_deep_field.jpg (1000 x 872): scaled to
# 800 x 625 for 0.5 MP, as it is for 1 MP, and upscaled to 4000 x 3000 for
# 12 MP; the peer reads them as gray PGM files. Peak memory is the maximum
# resident set of /usr/bin/time -v. Every program runs on one thread
# (OPENBLAS_NUM_THREADS=1, VL_ONE_THREAD=1) and writes no point file, as the
# peer writes none.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
program="$top/build/release/lumivex"
baseline=""
peer=""
[ -x /tmp/vl_peer ] && peer=/tmp/vl_peer
rounds=5
sizes="0.5 1 12"
while getopts "l:b:p:r:s:" option; do
  case "$option" in
    l) program="$OPTARG" ;;
    b) baseline="$OPTARG" ;;
    p) peer="$OPTARG" ;;
    r) rounds="$OPTARG" ;;
    s) sizes="$OPTARG" ;;
    *) sed -n '2,/^set/p' "$0" | sed '$d' >&2; exit 2 ;;
  esac
done
if [ ! -x "$program" ]; then
  "$top/scripts/build.sh" "$top/build/release"
fi
. "$top/bench/whole_process.sh"
program="$(absolute "$program")"
[ -n "$baseline" ] && baseline="$(absolute "$baseline")"
[ -n "$peer" ] && peer="$(absolute "$peer")"
for tool in convert /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "run_vs_peer.sh: $tool is needed" >&2; exit 1; }
done
export OPENBLAS_NUM_THREADS=1 VL_ONE_THREAD=1

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
photo="$top/tests/data/hubble_deep_field.jpg"

# image name for a size: a JPEG for lumivex and a gray PGM for the peer.
make_image() {
  local size="$1" geometry
  case "$size" in
    0.5) geometry="800x625!" ;;
    1) geometry="" ;;
    12) geometry="4000x3000!" ;;
    *) echo "run_vs_peer.sh: unknown size $size" >&2; exit 2 ;;
  esac
  local stem="$work/mp$size"
  if [ -n "$geometry" ]; then
    convert "$photo" -strip -resize "$geometry" -quality 92 "$stem.jpg" 2>/dev/null
  else
    cp "$photo" "$stem.jpg"
  fi
  convert "$stem.jpg" -strip -colorspace gray "$stem.pgm" 2>/dev/null
  echo "$stem"
}

# "seconds kilobytes" of one whole run, from /usr/bin/time -v.
measure() {
  local report="$work/time.txt"
  if ! (cd "$work" && /usr/bin/time -v -o "$report" "$@" >/dev/null 2>&1); then
    echo "run_vs_peer.sh: failed: $*" >&2
    exit 1
  fi
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0;
                                         for (i = 1; i <= n; i++) s = s * 60 + t[i] }
              /Maximum resident set size/ { kb = $2 }
              END { printf "%.3f %d\n", s, kb }' "$report"
}

# setting size: runs lumivex, the baseline and the peer in turn and prints a row.
run_setting() {
  local setting="$1" stem="$2" size="$3"
  local lumivexArgs peerArgs
  case "$setting" in
    dsift)
      lumivexArgs=(--detector densesampling --descriptor dift --ds_scales 4-4)
      peerArgs=(dsift "$stem.pgm" 4 4 fast) ;;
    hlsift)
      lumivexArgs=(--detector harrislaplace --descriptor sift)
      peerArgs=(hlsift "$stem.pgm") ;;
  esac
  local common=(--noErrorLog --logPriority WARN)
  : >"$work/a" ; : >"$work/b" ; : >"$work/p"
  for ((r = 0; r < rounds; r++)); do
    measure "$program" "$stem.jpg" "${lumivexArgs[@]}" "${common[@]}" >>"$work/a"
    if [ -n "$baseline" ]; then
      measure "$baseline" "$stem.jpg" "${lumivexArgs[@]}" "${common[@]}" >>"$work/b"
    fi
    if [ -n "$peer" ]; then
      measure "$peer" "${peerArgs[@]}" >>"$work/p"
    fi
  done
  local at am bt bm pt pm
  at="$(cut -d' ' -f1 "$work/a" | median)"
  am="$(cut -d' ' -f2 "$work/a" | median)"
  local row
  row="$(printf "%-7s %5s MP | lumivex %7.3f s %6.0f MB" "$setting" "$size" "$at" "$(ratio "$am" 1024)")"
  if [ -n "$baseline" ]; then
    bt="$(cut -d' ' -f1 "$work/b" | median)"
    bm="$(cut -d' ' -f2 "$work/b" | median)"
    row+="$(printf " | baseline %7.3f s %6.0f MB | time %5s mem %5s" "$bt" "$(ratio "$bm" 1024)" \
      "$(ratio "$at" "$bt")" "$(ratio "$am" "$bm")")"
  fi
  if [ -n "$peer" ]; then
    pt="$(cut -d' ' -f1 "$work/p" | median)"
    pm="$(cut -d' ' -f2 "$work/p" | median)"
    row+="$(printf " | peer %7.3f s %6.0f MB | time %5s mem %5s" "$pt" "$(ratio "$pm" 1024)" \
      "$(ratio "$at" "$pt")" "$(ratio "$am" "$pm")")"
  fi
  echo "$row"
}

echo "whole processes, medians of $rounds rounds in turn; ratios: lumivex / other"
for size in $sizes; do
  stem="$(make_image "$size")"
  for setting in dsift hlsift; do
    run_setting "$setting" "$stem" "$size"
  done
done
