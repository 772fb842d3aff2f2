#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh play
cmake -S . -B build-play -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-play --target zepa-game
exec build-play/zepa-game
