#!/usr/bin/env bash
# Installs what is missing, builds the game, its tests and benchmarks, runs every test, and builds and checks the Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
cmake -S . -B build -G Ninja -DBUILD_TESTING=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
scripts/package.sh

# Reliability under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer: the event
# fuzzer and the 10,000-round soak, built in their own directory; any finding fails the run.
cmake -S . -B build-asan -G Ninja -DBUILD_TESTING=ON -DZEPA_SANITIZE=ON >/dev/null
cmake --build build-asan --target fuzz_test soak_test
UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan --output-on-failure -L reliability
