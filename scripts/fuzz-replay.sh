#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang 14 in build/fuzz (or the
# folder given) and replays each over its committed corpus under
# AddressSanitizer and UndefinedBehaviorSanitizer: every input that once
# mattered must still be read without a crash, a hang, a leak or an
# oversized allocation. This runs the corpus once; it does not search.
# The compiler is named with its version, as scripts/install-deps.sh installs
# it (clang-14 and its libFuzzer, libclang-rt-14-dev): the unversioned clang
# may be another release whose libFuzzer is not there. Without that compiler
# and its libFuzzer it says so and succeeds, unless CI is set: there a replay
# that cannot run fails the run. CI counts as set only with a true value (1,
# true, yes or on, in any case): tools that export CI=0 or CI=false outside CI
# mean that it is not.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$top/build/fuzz}"
cc=clang-14
cxx=clang++-14
ci="${CI:-}"
case "${ci,,}" in
  1|true|yes|on) under_ci=1 ;;
  *) under_ci= ;;
esac

if ! command -v "$cxx" >/dev/null 2>&1 ||
   ! printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' |
     "$cxx" -x c++ -fsanitize=fuzzer - -o /dev/null >/dev/null 2>&1; then
  if [ -n "$under_ci" ]; then
    echo "lumivex: $cxx with libFuzzer not found; CI is set, so the fuzz corpora must be replayed (install clang-14 and libclang-rt-14-dev)" >&2
    exit 1
  fi
  echo "lumivex: $cxx with libFuzzer not found; fuzz corpora not replayed"
  exit 0
fi

LUMIVEX_TARGET=lumivex_fuzz "$top/scripts/build.sh" "$dir" -DLUMIVEX_FUZZ=ON \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx"

for corpus in "$top"/fuzz/corpus/*/; do
  harness="$(basename "$corpus")"
  echo "lumivex: replaying $harness"
  "$dir/fuzz/$harness" -rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=30 \
    -close_fd_mask=3 "$corpus"* > "$dir/$harness.replay.log" 2>&1 ||
    { tail -n 60 "$dir/$harness.replay.log"; echo "lumivex: $harness failed on its corpus" >&2; exit 1; }
done
