#!/usr/bin/env bash
# Times whole runs of lumivex over the sample photographs of tests/data, one
# batch run per setting, and prints images per second and points per second.
#
#   bench/run_lumivex.sh [lumivex] [repeats]
#
# lumivex defaults to build/release/lumivex (built when missing); each setting
# runs `repeats` times (default 3) and the fastest run counts. Single-threaded
# BLAS, as the tests run.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$top/build/release/lumivex}"
repeats="${2:-3}"
if [ ! -x "$program" ]; then
  "$top/scripts/build.sh" "$top/build/release"
fi
program="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"
export OPENBLAS_NUM_THREADS=1

images=(rocket.jpg hubble_deep_field.jpg chelsea.png coffee.png camera.png)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for image in "${images[@]}"; do
  echo "$top/tests/data/$image"
done >"$work/list.txt"

pixels=0
for image in "${images[@]}"; do
  # Width and height from the file's own header are not worth a decoder here:
  # the sizes of the committed photographs are fixed.
  case "$image" in
    rocket.jpg) pixels=$((pixels + 640 * 427)) ;;
    hubble_deep_field.jpg) pixels=$((pixels + 1000 * 872)) ;;
    chelsea.png) pixels=$((pixels + 451 * 300)) ;;
    coffee.png) pixels=$((pixels + 600 * 400)) ;;
    camera.png) pixels=$((pixels + 512 * 512)) ;;
  esac
done

# Point count of a BINDESC1 file: the unsigned 32-bit number at byte 24.
points_in() {
  od -An --endian=little -t u4 -j 24 -N 4 "$1" | tr -d ' '
}

now() {
  date +%s.%N
}

run_setting() {
  local label="$1"
  shift
  local best=""
  local points=0
  for ((r = 0; r < repeats; r++)); do
    rm -rf "$work/out"
    local start end
    start="$(now)"
    (cd "$work" && "$program" "$work/list.txt" --batch --noErrorLog --logPriority WARN \
      --outputFormat binary --output "$work/out" "$@" >/dev/null)
    end="$(now)"
    best="$(awk -v a="$start" -v b="$end" -v best="$best" \
      'BEGIN { s = b - a; if (best == "" || s < best) best = s; printf "%.6f", best }')"
    points=0
    for image in "${images[@]}"; do
      points=$((points + $(points_in "$work/out/${image%.*}.bin")))
    done
  done
  awk -v label="$label" -v s="$best" -v n="${#images[@]}" -v p="$points" -v px="$pixels" \
    'BEGIN { printf "%-28s %8.3f s %8.2f images/s %10d points %12.0f points/s %8.2f Mpixel/s\n",
             label, s, n / s, p, p / s, px / s / 1e6 }'
}

echo "lumivex over ${#images[@]} photographs ($((pixels / 1000)) kpixel), fastest of $repeats runs:"
run_setting "harrislaplace + sift" --detector harrislaplace --descriptor sift
run_setting "densesampling + sift" --detector densesampling --descriptor sift
