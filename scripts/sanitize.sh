#!/usr/bin/env bash
# Builds the reliability tests with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer and runs them: the event fuzzer, the soak and the invariant checker's own test; any finding fails the run.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Part of the test command (scripts/test.sh), which installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -G Ninja -DBUILD_TESTING=ON -DZEPA_SANITIZE=ON >/dev/null
cmake --build build-asan --target fuzz_test soak_test invariants_test
UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan --output-on-failure -j "$(nproc)" -L reliability
