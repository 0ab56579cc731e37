#!/usr/bin/env bash
# Configures and builds lumivex in build/release (or the folder given first;
# further arguments go to CMake). LUMIVEX_TARGET names one target to build
# instead of all of them.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$top/build/release}"
shift || true
cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)" ${LUMIVEX_TARGET:+--target "$LUMIVEX_TARGET"}
