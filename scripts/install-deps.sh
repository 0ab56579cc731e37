#!/usr/bin/env bash
# Installs the Debian packages lumivex needs to build and test, but only those
# that are missing; with --program, only those the program itself needs. Run
# as root to install; otherwise it lists what is missing.
set -euo pipefail

# OpenBLAS in its serial build: the program runs on one thread, and the
# threaded build would start its workers in every run all the same.
packages=(
  g++ cmake ninja-build pkg-config
  liblog4cpp5-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev libopenblas-serial-dev
)
if [ "${1:-}" != "--program" ]; then
  packages+=(
    libgtest-dev libgmock-dev libbenchmark-dev
    # The threaded OpenBLAS, against which a test runs the program to show
    # that it holds the BLAS to one thread; the program itself is built and
    # run with the serial one.
    libopenblas0-pthread
    # The fuzz corpora are replayed with clang 14 and its libFuzzer, named with
    # their version on both sides (scripts/fuzz-replay.sh calls clang++-14).
    clang-14 libclang-rt-14-dev
  )
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "lumivex: missing Debian packages: ${missing[*]}" >&2
  echo "Run as root, or install them with: apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "lumivex: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
