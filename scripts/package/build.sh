#!/usr/bin/env bash
# Builds the game's Debian source and binary packages with dpkg-buildpackage, running the tests that need no display server, in a fresh system with build-essential and the Build-Depends alone (scripts/deps.sh build); the packages and the build log land in /out.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# A step of scripts/package.sh, which runs it in such a system; a missing Build-Depends fails here.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=/out
. scripts/package/common.sh
# dpkg-buildpackage writes the packages beside the source folder, which it wants named as
# Debian names it.
mkdir /build
cp -a . "/build/zepa-game-$version"
(cd "/build/zepa-game-$version" && dpkg-buildpackage -us -uc) 2>&1 | tee "$build_log"
cp /build/zepa-game_* /build/zepa-game-dbgsym_* "$out/"
touch "$out/.built"
