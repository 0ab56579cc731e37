#!/usr/bin/env bash
# Installs what is missing, builds lumivex and runs the whole test suite twice:
# once on the release build and once under AddressSanitizer and
# UndefinedBehaviorSanitizer; then replays the fuzzing corpora under the same
# sanitizers (scripts/fuzz-replay.sh). Exits non-zero on any failure.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh"

jobs="$(nproc)"
export OPENBLAS_NUM_THREADS=1

"$top/scripts/build.sh" "$top/build/release" -DLUMIVEX_TESTS=ON -DLUMIVEX_BENCH=ON
ctest --test-dir "$top/build/release" -j "$jobs" --output-on-failure

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"$top/scripts/build.sh" "$top/build/sanitize" -DLUMIVEX_SANITIZE=ON -DLUMIVEX_BENCH=OFF
ctest --test-dir "$top/build/sanitize" -j "$jobs" --output-on-failure

"$top/scripts/fuzz-replay.sh" "$top/build/fuzz"
