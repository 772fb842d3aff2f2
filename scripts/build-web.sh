#!/usr/bin/env bash
# Builds the web page with emscripten: build-web.sh BUILD_FOLDER SITE_FOLDER [CMAKE_OPTION...].
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
cd "$(dirname "$0")/.."
build="$1" site="$2"
shift 2
# Debian's emscripten finds its JavaScript tools (acorn) in Debian's Node.js folder, which a
# Node.js from elsewhere does not search.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
emcmake cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEPA_BUILD_TEST_PROGRAMS=OFF \
    -DZEPA_BUILD_BENCHMARKS=OFF -DZEPA_WEB_SITE="$site" -Wno-dev "$@" \
    > /dev/null 2> >(grep -v '^configure: ' >&2)
cmake --build "$build" -j4 | grep -v '^\[[0-9/]*\] ' || true
test -s "$site/zepa.wasm"
