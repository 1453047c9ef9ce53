#!/usr/bin/env bash
# Builds Kestrune and runs every test: once in a normal build, whose Debian package is then made
# and checked, and once under AddressSanitizer and UndefinedBehaviorSanitizer, since every wait is
# a nested event loop in which a window may close; then each fuzz target for 30 s under
# libFuzzer (all four at once).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

scripts/setup.sh build
scripts/check_format.sh
ctest --test-dir build --output-on-failure -j"$jobs"
scripts/check_package.sh build

scripts/setup.sh build-asan -DKESTRUNE_SANITIZE=ON -DKESTRUNE_BENCH=OFF
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

CC=clang CXX=clang++ scripts/setup.sh build-fuzz -DKESTRUNE_FUZZ=ON
tests/fuzz/run_fuzzers.sh build-fuzz 30
