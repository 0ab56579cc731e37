#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang in build/fuzz (or the
# folder given) and replays each over its committed corpus under
# AddressSanitizer and UndefinedBehaviorSanitizer: every input that once
# mattered must still be read without a crash, a hang, a leak or an
# oversized allocation. This runs the corpus once; it does not search.
# Without clang or libFuzzer it says so and succeeds.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$top/build/fuzz}"

if ! command -v clang++ >/dev/null 2>&1 ||
   ! printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' |
     clang++ -x c++ -fsanitize=fuzzer - -o /dev/null >/dev/null 2>&1; then
  echo "lumivex: clang++ with libFuzzer not found; fuzz corpora not replayed"
  exit 0
fi

LUMIVEX_TARGET=lumivex_fuzz "$top/scripts/build.sh" "$dir" -DLUMIVEX_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

for corpus in "$top"/fuzz/corpus/*/; do
  harness="$(basename "$corpus")"
  echo "lumivex: replaying $harness"
  "$dir/fuzz/$harness" -rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=30 \
    -close_fd_mask=3 "$corpus"* > "$dir/$harness.replay.log" 2>&1 ||
    { tail -n 60 "$dir/$harness.replay.log"; echo "lumivex: $harness failed on its corpus" >&2; exit 1; }
done
