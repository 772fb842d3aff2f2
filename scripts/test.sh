#!/usr/bin/env bash
# Installs what is missing, builds the game, its tests and benchmarks, runs every test, and builds and checks the Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
cmake -S . -B build -G Ninja -DBUILD_TESTING=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
scripts/package.sh
