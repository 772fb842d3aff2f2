#!/usr/bin/env bash
# Installs what is missing, builds the game and its benchmarks, and runs every test: the checks of the source and its install here, the core's own tests built without Qt in a fresh minimal system, the web page's build, the others in the Debian package's build and autopkgtest, and the reliability tests again under sanitizers.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
#
#   scripts/test.sh                  everything, the sanitizer build included
#   scripts/test.sh --no-sanitizers  everything but the sanitizer build (scripts/sanitize.sh)
#   scripts/test.sh --no-rebuild     everything but the package's second build (reprotest's)
#   scripts/test.sh --systems-only   only makes and keeps the fresh systems it runs parts in
#
# CI runs the sanitizer build on its own, and the second build on one release only (.ci/run).
set -euo pipefail
cd "$(dirname "$0")/.."
sanitizers=yes
systems_only=no
package=()
for option in "$@"; do
    case "$option" in
    --no-sanitizers) sanitizers=no ;;
    --no-rebuild) package+=(--no-rebuild) ;;
    --systems-only) systems_only=yes ;;
    *) echo "usage: $0 [--no-sanitizers] [--no-rebuild] [--systems-only]" >&2; exit 2 ;;
    esac
done
# The core's system (below), and the package check's.
if [ "$systems_only" = yes ]; then
    scripts/deps.sh test
    scripts/fresh-debian.sh --ready core here
    exec scripts/package.sh --systems-only "${package[@]}"
fi

release=$(. /etc/os-release && echo "$PRETTY_NAME")
started=$SECONDS
part() { echo "== $release: $1 took $((SECONDS - started)) s"; started=$SECONDS; }

scripts/deps.sh test
part "installing what was missing"
# Each test program is built and run once, in the package check below: the package's own build
# builds the unit, window and reliability tests with Debian's flags and runs them, and its
# autopkgtest builds the end-to-end tests and starts the installed game on every desktop, in a
# system of its own. The build here makes the rest (the game, the benchmarks and their tools) and
# runs the checks of the source and its install. tests/README.md says how to build and run any
# test by hand.
cmake -S . -B build -G Ninja -DBUILD_TESTING=ON -DZEPA_BUILD_TEST_PROGRAMS=OFF >/dev/null
cmake --build build
part "the build"
ctest --test-dir build --output-on-failure -j "$(nproc)"
part "the checks of the source and its install"
# The core builds and passes its tests with no Qt at all: in a fresh minimal system of this
# release with nothing but a compiler, CMake and GoogleTest.
scripts/fresh-debian.sh --ready core here -- bash -c 'cmake -S . -B build-core -G Ninja &&
    cmake --build build-core && ctest --test-dir build-core --output-on-failure -j "$(nproc)"'
part "the core without Qt"
# The web page builds with this release's emscripten; scripts/test-web.sh also plays it in the
# browsers (CI does so on one release).
scripts/deps.sh web
scripts/build-web.sh build-web-check "$PWD/build-web-check/site" -DBUILD_TESTING=OFF
part "the web page's build"
scripts/package.sh "${package[@]}"
part "the package check"

if [ "$sanitizers" = yes ]; then
    scripts/sanitize.sh
    part "the sanitizer build and run"
fi
