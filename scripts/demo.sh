#!/usr/bin/env bash
# Installs what is missing, builds lumivex, extracts opponent SIFT descriptors
# at the Harris-Laplace points of the committed sample photograph into a
# BINDESC1 file, and prints how many points the file holds.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh" --program
# The program alone: the tests and benchmarks are test.sh's to build.
LUMIVEX_TARGET=lumivex "$top/scripts/build.sh" "$top/build/release" \
  -DLUMIVEX_TESTS=OFF -DLUMIVEX_BENCH=OFF

# The run logs into its working folder (errors.log), so it runs in its own.
out="$top/build/demo"
mkdir -p "$out"
cd "$out"
"$top/build/release/lumivex" "$top/samples/rocket.jpg" --detector harrislaplace \
  --descriptor opponentsift --outputFormat binary --output rocket.bin

# BINDESC1 header: "BINDESC1", the region type (8 bytes), then the unsigned
# 32-bit little-endian counts: values per point, descriptor length, points,
# bytes per value.
length="$(od -An --endian=little -t u4 -j 20 -N 4 rocket.bin | tr -d ' ')"
points="$(od -An --endian=little -t u4 -j 24 -N 4 rocket.bin | tr -d ' ')"
echo
echo "$out/rocket.bin holds $points points with $length descriptor values each."
